#pragma once

// A desktop program's start: its command line, its Qt application and windows, the
// event-loop driver of its scheduler, its record, and its chat channel when asked for
// one.

#include "drill_description.h"
#include "qt/application.h"
#include "qt/options.h"
#include "toolkit.h"

#include <functional>
#include <memory>

namespace program {

using shell::qt::ProgramInfo;
using WindowFactory = std::function<std::unique_ptr<shell::Window>(shell::Application&)>;
using OptionsWindowFactory =
    std::function<std::unique_ptr<shell::Window>(shell::Application&, shell::qt::Options const&)>;

// Runs a practice program: reads its command line, which may answer at once (--help,
// --version, a wrong option) and return the exit status; otherwise makes its main
// window, shows it, and runs Qt's event loop until the last window has closed.
int run(int argc, char** argv, ProgramInfo const& info, OptionsWindowFactory const& makeWindow);
// The same for a window that reads no options.
int run(int argc, char** argv, ProgramInfo const& info, WindowFactory const& makeWindow);
// The same for the program of a drill, as its description declares it.
int run(int argc, char** argv, shell::DrillDescription const& drill);

} // namespace program
