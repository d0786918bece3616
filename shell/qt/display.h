#pragma once

// Whether a window program has a display to open its windows on. Qt's platform
// plugin aborts the process when the display it needs is not there, so a program
// asks before it makes its QApplication, and says so in one line instead.

#include <string>
#include <vector>

namespace shell::qt {

// Why no window can open, such as "no display to open a window on (DISPLAY and
// WAYLAND_DISPLAY are unset)"; empty when a display is there, or when the platform
// chosen needs none (QT_QPA_PLATFORM or -platform, such as offscreen). `qtArguments`
// are the options of Qt's own the program was given.
std::string missingDisplay(std::vector<std::string> const& qtArguments = {});

} // namespace shell::qt
