#pragma once

#include "drill_description.h"

namespace shell::qt {

struct ProgramInfo {
    // The program's name, as the user starts it.
    char const* name;
    // The name of its desktop entry, without ".desktop".
    char const* desktopId;
    // What --help and the manual page say of it: one line naming the program, what
    // it drills, and the nickname of the scripted player it plays in a channel.
    char const* summary = "";
    char const* drill = "";
    char const* scriptedPlayer = "";
    // The drills whose attempts it records: a drill's program, its own alone.
    DrillList drills = {};
};

// Gives every window of the program the icon built into it, if one is.
void useProgramIcon();

// The settings that every practice program's QApplication gets: no quitting on
// its own, a caret that rests when the player does, the designed default font, and
// scroll bars that a screen reader finds in their place.
void configureApplication(ProgramInfo const& info);

} // namespace shell::qt
