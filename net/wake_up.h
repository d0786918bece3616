#pragma once

// One wake-up of Qt's event loop at a time on the scheduler's clock.

#include "timing.h"

#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace net {

class WakeUp {
public:
    virtual ~WakeUp() = default;
    // Wakes the loop once at `due`, or at once when it has passed; nothing disarms.
    // Arming again replaces the wake-up armed before.
    virtual void arm(std::optional<core::Time> due) = 0;

    std::function<void()> onWake;
};

#ifdef __linux__
// A timerfd on CLOCK_MONOTONIC, the steady clock's own, set to the due time itself.
// A poll timeout, which is what a QTimer comes down to, may run late by 0.1% of its
// length (6.5 ms on a 6.5 s wait); finishing such a wait with a short one would wake
// the process twice per tick.
class TimerFdWakeUp final : public WakeUp {
public:
    // Null when the system gives no timerfd.
    static std::unique_ptr<TimerFdWakeUp> create();
    ~TimerFdWakeUp() override;

    void arm(std::optional<core::Time> due) override;

private:
    explicit TimerFdWakeUp(int fd);

    int fd_;
    QSocketNotifier notifier_;
};
#endif

// A precise single-shot QTimer, for any clock.
class TimerWakeUp final : public WakeUp {
public:
    explicit TimerWakeUp(core::Clock& clock);
    void arm(std::optional<core::Time> due) override;

private:
    core::Clock& clock_;
    QTimer timer_;
};

// The timerfd for the steady clock on Linux, the QTimer otherwise.
std::unique_ptr<WakeUp> makeWakeUp(core::Clock& clock);

} // namespace net
