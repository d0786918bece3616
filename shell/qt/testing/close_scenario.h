#pragma once

// The vocabulary of the tests that close a practice window and its companion window
// in every order: the steps a player takes and which windows must be open after each.

#include "qt/testing/program_script.h"
#include "testing/child_process.h"
#include "testing/observe.h"
#include "toolkit.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace shell::qt::testing {

// Which windows are open after a step, and whether the program has ended.
struct Expected {
    bool practice;
    bool scriptRom;
    bool ended;
};

enum class Action { OpenScriptRom, CloseScriptRom, ClosePractice, EnterInScriptRom, EnterInPractice };

struct Scenario {
    char const* name;
    std::vector<std::pair<Action, Expected>> steps;
    friend void PrintTo(Scenario const& scenario, std::ostream* out) { *out << scenario.name; }
};

inline constexpr Expected kBoth{true, true, false};
inline constexpr Expected kPracticeAlone{true, false, false};
inline constexpr Expected kEnded{false, false, true};

// Compares the windows shown, in Qt and in the model, and the program's end with
// `expected`. On a difference it reports and ends the event loop, since the rest of
// the script would only wait for an end that will not come.
inline void checkWindows(std::string const& step, Window const& practice, Window const& scriptRom, Expected expected,
    shell::testing::Report const& report)
{
    bool const practiceShown = shownWindow("Form1") != nullptr;
    bool const scriptRomShown = shownWindow("Form2") != nullptr;
    bool const ended = practice.application().hasEnded();
    if (practiceShown == expected.practice && practice.isOpen() == expected.practice &&
        scriptRomShown == expected.scriptRom && scriptRom.isOpen() == expected.scriptRom && ended == expected.ended)
        return;
    report(step + ": practice " + std::to_string(practiceShown) + ", Script Rom " + std::to_string(scriptRomShown) +
        ", ended " + std::to_string(ended));
    QCoreApplication::exit(4);
}

// How a player takes each action in one program: the practice window's button that
// opens the Script Rom, and the line entered in each window.
struct ClosePlay {
    char const* openButton;
    char const* scriptRomLine;
    char const* practiceLine;
};

inline void perform(Action action, ClosePlay const& play)
{
    switch (action) {
    case Action::OpenScriptRom:
        QTest::mouseClick(findWidget<QPushButton>(shownWindow("Form1"), play.openButton), Qt::LeftButton);
        break;
    case Action::CloseScriptRom:
        closeAndPoke("Form2", "Text3", "Command1");
        break;
    case Action::ClosePractice:
        closeAndPoke("Form1", "Text1", play.openButton);
        break;
    case Action::EnterInScriptRom:
        typeLine(shownWindow("Form2"), "Text3", play.scriptRomLine);
        break;
    case Action::EnterInPractice:
        typeLine(shownWindow("Form1"), "Text1", play.practiceLine);
        break;
    }
}

// Called before a step that enters a line, with the step's name and what is to be
// open after it; returns what judges the line's effect once it is entered.
using EntryJudge = std::function<std::function<void()>(std::string const& step, Expected expected)>;

// The script of `scenario` on the drill that `drill` will point to once the program
// has made it: each step takes its action, has a line entered judged, and compares
// the windows shown with what it expects.
template <class Drill>
std::vector<Step> closeSteps(Scenario const& scenario, ClosePlay play, Drill* const& drill, EntryJudge judge,
    shell::testing::Report const& report)
{
    std::vector<Step> steps;
    for (auto const& [action, expected] : scenario.steps) {
        std::string const step = "step " + std::to_string(steps.size() + 1);
        steps.push_back({step, [&drill, &report, play, judge, step, action, expected] {
                             bool const enters =
                                 action == Action::EnterInScriptRom || action == Action::EnterInPractice;
                             std::function<void()> const judgeEntry = enters ? judge(step, expected) : nullptr;
                             perform(action, play);
                             if (judgeEntry)
                                 judgeEntry();
                             checkWindows(step, *drill, drill->Form2, expected, report);
                         }});
    }
    return steps;
}

// Runs the program with `drill` pointing to its practice window once main() has made
// it; every handler of that window, with `timers`, and of its Script Rom reports a
// run while its window is closed.
template <class Drill>
int runGuarded(ProgramInfo const& info, Drill*& drill, std::function<std::vector<Timer*>(Drill&)> const& timers,
    std::vector<Step> const& steps, shell::testing::Report const& report)
{
    return runProgram(
        info,
        [&](Application& application) {
            auto made = std::make_unique<Drill>(application);
            drill = made.get();
            shell::testing::guardHandlers(*drill, timers(*drill), report);
            shell::testing::guardHandlers(drill->Form2, {}, report);
            return made;
        },
        steps, report);
}

// Plays a program in a child process, which must end by itself with status 0 and
// nothing reported.
inline void expectCleanEnd(std::function<int(shell::testing::Report const&)> const& play)
{
    shell::testing::ChildOutcome const outcome = shell::testing::runInChild(play);
    EXPECT_EQ(outcome.report, "");
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
}

inline std::string scenarioName(::testing::TestParamInfo<Scenario> const& param)
{
    return param.param.name;
}

} // namespace shell::qt::testing
