#pragma once

// The vocabulary of the tests that close a practice window and its companion window
// in every order: the steps a player takes and which windows must be open after each.

#include "qt/testing/program_script.h"
#include "toolkit.h"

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

} // namespace shell::qt::testing
