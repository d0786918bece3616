#pragma once

#include "shell/timing.h"

#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace shell::qt {

// Drives the scheduler from Qt's event loop with one wake-up armed for the next
// countdown that runs out. When no delay timer runs, nothing is armed and the
// process sleeps.
//
// On Linux the wake-up is a timerfd set to the due time itself. A poll timeout, which
// is what a QTimer comes down to, may run late by 0.1% of its length (6.5 ms on a
// 6.5 s wait); finishing such a wait with a short one would wake the process twice
// per tick. Elsewhere a precise single-shot QTimer does the work.
class QtDriver final {
public:
    explicit QtDriver(Scheduler& scheduler);
    ~QtDriver();
    QtDriver(QtDriver const&) = delete;
    QtDriver& operator=(QtDriver const&) = delete;

    // Whether a wake-up is armed now, and when it falls due on the scheduler's clock.
    bool armed() const { return armedFor_.has_value(); }
    std::optional<Time> armedFor() const { return armedFor_; }

private:
    void arm();
    void fire();

    Scheduler& scheduler_;
    std::optional<Time> armedFor_;
    int timerFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timer_;
};

} // namespace shell::qt
