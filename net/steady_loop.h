#pragma once

#include "qt_driver.h"
#include "timing.h"

namespace net {

// The scheduler of a program without a display: the steady clock, driven by Qt's
// event loop, which must run for anything to happen.
struct SteadyLoop {
    core::SteadyClock clock;
    core::StateJournal journal;
    core::Scheduler scheduler{clock, journal};
    QtDriver driver{scheduler};
};

} // namespace net
