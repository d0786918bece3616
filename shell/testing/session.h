#pragma once

// What a test needs to drive windows the way a player does, on a manual clock.

#include "testing/fixed_environment.h"
#include "text.h"
#include "toolkit.h"

#include <deque>
#include <string>
#include <string_view>

namespace shell::testing {

using core::testing::FixedTimeOfDay;
using core::testing::ScriptedRandom;

// An application on a manual clock with a fixed time of day.
struct Session {
    ManualClock clock;
    FixedTimeOfDay timeOfDay;
    ScriptedRandom random;
    Application app{clock, timeOfDay, random};
};

// Types `text` into `box` as a user does: one key press per character, each
// followed by the text it leaves.
inline void type(TextBox& box, std::string_view text)
{
    std::string_view rest = text;
    core::forEachCharacter(text, [&](char32_t code) {
        box.pressKey(static_cast<int>(code));
        std::size_t const length = core::detail::sequenceLength(rest);
        box.edit(box.text() + std::string(rest.substr(0, length)));
        rest.remove_prefix(length);
    });
}

// Types `text` and presses Enter.
inline void enter(TextBox& box, std::string_view text)
{
    type(box, text);
    box.pressKey(kEnterKey);
}

// Puts `line` into `box` at once, as pasting does, and presses Enter.
inline void pasteLine(TextBox& box, std::string const& line)
{
    box.edit(line);
    box.pressKey(kEnterKey);
}

} // namespace shell::testing
