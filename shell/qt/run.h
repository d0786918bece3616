#pragma once

#include "toolkit.h"

#include <functional>
#include <memory>

namespace shell::qt {

struct ProgramInfo {
    // The program's name, as the user starts it.
    char const* name;
    // The name of its desktop entry, without ".desktop".
    char const* desktopId;
};

using WindowFactory = std::function<std::unique_ptr<Window>(Application&)>;

// Runs a practice program: makes its main window, shows it, and runs Qt's event loop
// until the last window has closed.
int run(int argc, char** argv, ProgramInfo const& info, WindowFactory const& makeWindow);

// The settings that every practice program's QApplication gets: no quitting on
// its own, a caret that rests when the player does, and the designed default font.
void configureApplication(ProgramInfo const& info);

} // namespace shell::qt
