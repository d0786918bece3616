#include "chaser_drill.h"
#include "qt/testing/close_scenario.h"

#include <gtest/gtest.h>

namespace chaserdrill {
namespace {

using namespace shell::qt::testing;

constexpr Expected kScriptRomAlone{false, true, false};

// What a line entered in either window may change in the practice window.
struct Trace {
    std::vector<std::string> lines;
    bool keeper;
    std::array<int, 3> flags;
    bool operator==(Trace const&) const = default;
};

Trace traceOf(ChaserDrill const& drill)
{
    return {drill.List1.items(), drill.Timer1.enabled(), {drill.app.value(), drill.st.value(), drill.sc.value()}};
}

// Runs pellmark as its main() does and plays the scenario on its widgets in the real
// event loop. Returns the exit status.
int play(Scenario const& scenario, shell::testing::Report const& report)
{
    ChaserDrill* drill = nullptr;
    std::vector<Step> const steps = closeSteps(
        scenario, {"Command3", "approaches left goal", "shoots left goal"}, drill,
        [&drill, &report](std::string const& step, Expected expected) -> std::function<void()> {
            return [&drill, &report, step, expected, before = traceOf(*drill)] {
                Trace const after = traceOf(*drill);
                // Once the practice window has closed, a line from the Script Rom
                // changes nothing.
                bool const posted = after.lines.size() == before.lines.size() + 1 && after.keeper;
                if (expected.practice ? !posted : after != before)
                    report(step + ": the line entered " +
                        (expected.practice ? "was not posted" : "changed the closed practice window"));
            };
        },
        report);
    return runGuarded<ChaserDrill>(
        {"pellmark", "org.practicesuite.pellmark"}, drill,
        [](ChaserDrill& made) {
            return std::vector<shell::Timer*>{&made.Timer1, &made.Timer2, &made.Timer3, &made.Timer6, &made.Timer7};
        },
        steps, report);
}

class ChaserCloseTest : public ::testing::TestWithParam<Scenario> {};

// The Script Rom, open from the start, is closed and opened again first; then the
// windows close in each order. The program runs until both are closed and then ends
// with status 0; a line entered in the Script Rom after the practice window has
// closed does nothing.
TEST_P(ChaserCloseTest, TheProgramEndsWithItsLastWindow)
{
    expectCleanEnd([](shell::testing::Report const& report) { return play(GetParam(), report); });
}

INSTANTIATE_TEST_SUITE_P(Orders, ChaserCloseTest,
    ::testing::Values(Scenario{"PracticeWindowFirst",
                          {{Action::CloseScriptRom, kPracticeAlone}, {Action::OpenScriptRom, kBoth},
                              {Action::EnterInScriptRom, kBoth}, {Action::ClosePractice, kScriptRomAlone},
                              {Action::EnterInScriptRom, kScriptRomAlone}, {Action::CloseScriptRom, kEnded}}},
        Scenario{"ScriptRomFirst",
            {{Action::CloseScriptRom, kPracticeAlone}, {Action::OpenScriptRom, kBoth},
                {Action::EnterInScriptRom, kBoth}, {Action::CloseScriptRom, kPracticeAlone},
                {Action::EnterInPractice, kPracticeAlone}, {Action::ClosePractice, kEnded}}},
        Scenario{"ScriptRomLeftClosed", {{Action::CloseScriptRom, kPracticeAlone}, {Action::ClosePractice, kEnded}}}),
    scenarioName);

} // namespace
} // namespace chaserdrill
