#pragma once

#include "shell/timing.h"

#include <QTimer>

namespace shell::qt {

// Drives the scheduler from Qt's event loop with one precise single-shot timer,
// armed for the next countdown that runs out. When no delay timer runs, nothing is
// armed and the process sleeps.
class QtDriver final {
public:
    explicit QtDriver(Scheduler& scheduler);
    QtDriver(QtDriver const&) = delete;
    QtDriver& operator=(QtDriver const&) = delete;

    // Whether the timer is armed now, and for how many milliseconds it was.
    bool armed() const { return timer_.isActive(); }
    int armedFor() const { return timer_.interval(); }

private:
    void arm();
    void fire();

    Scheduler& scheduler_;
    QTimer timer_;
};

} // namespace shell::qt
