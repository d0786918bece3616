/*
 * Keeps one wake-up set for the scheduler's next due time: each dispatch, and the wake-up itself,
 * leads back to arm().
 */
#include "qt_driver.h"

namespace net {

QtDriver::QtDriver(core::Scheduler& scheduler) : QtDriver(scheduler, makeWakeUp(scheduler.clock())) {}

QtDriver::QtDriver(core::Scheduler& scheduler, std::unique_ptr<WakeUp> wakeUp)
    : scheduler_(scheduler), wakeUp_(std::move(wakeUp))
{
    wakeUp_->onWake = [this] { fire(); };
    listener_ = scheduler_.onDispatched([this] { arm(); });
    arm();
}

QtDriver::~QtDriver()
{
    scheduler_.forgetDispatched(listener_);
}

void QtDriver::arm()
{
    std::optional<core::Time> const due = scheduler_.nextDue();
    if (due == armedFor_)
        return;
    armedFor_ = due;
    wakeUp_->arm(due);
}

void QtDriver::fire()
{
    // The wake-up is spent; forgetting it lets arm() set it again even for the same time.
    armedFor_.reset();
    scheduler_.runDue();
    arm();
}

} // namespace net
