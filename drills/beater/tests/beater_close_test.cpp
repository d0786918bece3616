#include "beater_drill.h"
#include "qt/testing/close_scenario.h"

#include <gtest/gtest.h>

namespace beaterdrill {
namespace {

using namespace shell::qt::testing;

// Runs vorlash as its main() does and plays the scenario on its widgets in the real
// event loop. Returns the exit status.
int play(Scenario const& scenario, shell::testing::Report const& report)
{
    BeaterDrill* drill = nullptr;
    std::vector<Step> const steps = closeSteps(
        scenario, {"Command1", "hits crassle at Bob arm", "hits crassle at Ann leg"}, drill,
        [&drill, &report](std::string const& step, Expected) -> std::function<void()> {
            int const linesBefore = drill->List1.count();
            return [&drill, &report, step, linesBefore] {
                if (drill->List1.count() != linesBefore + 1 || !drill->Timer1.enabled())
                    report(step + ": the line entered was not thrown");
            };
        },
        report);
    return runGuarded<BeaterDrill>(
        {"vorlash", "org.practicesuite.vorlash"}, drill,
        [](BeaterDrill& made) {
            return std::vector<shell::Timer*>{&made.Timer1, &made.Timer2, &made.Timer3, &made.Timer4};
        },
        steps, report);
}

class BeaterCloseTest : public ::testing::TestWithParam<Scenario> {};

// The Script Rom is opened, closed and opened again first; then the windows close in
// each order. Closing the practice window closes the Script Rom with it and ends the
// program with status 0; closing the Script Rom alone leaves the drill playing.
TEST_P(BeaterCloseTest, TheProgramEndsWithThePracticeWindow)
{
    expectCleanEnd([](shell::testing::Report const& report) { return play(GetParam(), report); });
}

INSTANTIATE_TEST_SUITE_P(Orders, BeaterCloseTest,
    ::testing::Values(
        Scenario{"PracticeWindowFirst",
            {{Action::OpenScriptRom, kBoth}, {Action::CloseScriptRom, kPracticeAlone}, {Action::OpenScriptRom, kBoth},
                {Action::EnterInScriptRom, kBoth}, {Action::ClosePractice, kEnded}}},
        Scenario{"ScriptRomFirst",
            {{Action::OpenScriptRom, kBoth}, {Action::CloseScriptRom, kPracticeAlone}, {Action::OpenScriptRom, kBoth},
                {Action::EnterInScriptRom, kBoth}, {Action::CloseScriptRom, kPracticeAlone},
                {Action::EnterInPractice, kPracticeAlone}, {Action::ClosePractice, kEnded}}},
        Scenario{"ScriptRomLeftClosed",
            {{Action::OpenScriptRom, kBoth}, {Action::CloseScriptRom, kPracticeAlone},
                {Action::ClosePractice, kEnded}}}),
    scenarioName);

} // namespace
} // namespace beaterdrill
