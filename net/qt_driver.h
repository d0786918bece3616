#pragma once

#include "timing.h"
#include "wake_up.h"

#include <memory>
#include <optional>

namespace net {

// Drives the scheduler from Qt's event loop with one wake-up armed for the next
// countdown that runs out, re-armed after every dispatch. When no delay timer runs,
// nothing is armed and the process sleeps.
class QtDriver final {
public:
    explicit QtDriver(core::Scheduler& scheduler);
    QtDriver(core::Scheduler& scheduler, std::unique_ptr<WakeUp> wakeUp);
    ~QtDriver();
    QtDriver(QtDriver const&) = delete;
    QtDriver& operator=(QtDriver const&) = delete;

    // Whether a wake-up is armed now, and when it falls due on the scheduler's clock.
    bool armed() const { return armedFor_.has_value(); }
    std::optional<core::Time> armedFor() const { return armedFor_; }

private:
    void arm();
    void fire();

    core::Scheduler& scheduler_;
    std::unique_ptr<WakeUp> wakeUp_;
    core::Scheduler::ListenerId listener_ = 0;
    std::optional<core::Time> armedFor_;
};

} // namespace net
