#include "shell/qt/qt_driver.h"

#include <chrono>

namespace shell::qt {

namespace {

using std::chrono::milliseconds;

// The kernel lets a long wait run late by about 0.1% of its length, so a long wait
// is armed a little early and finished with a short one.
constexpr milliseconds kLongWait{50};

} // namespace

QtDriver::QtDriver(Scheduler& scheduler) : scheduler_(scheduler)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    scheduler_.onDispatched([this] { arm(); });
    arm();
}

void QtDriver::arm()
{
    std::optional<Time> const due = scheduler_.nextDue();
    if (!due) {
        timer_.stop();
        return;
    }
    Time const remaining = *due - scheduler_.clock().now();
    // Rounding up: a wait that ends early only costs another short wait.
    auto wait = std::chrono::ceil<milliseconds>(std::max(remaining, Time{0}));
    if (wait > kLongWait)
        wait -= wait / 256 + milliseconds{2};
    timer_.start(static_cast<int>(wait.count()));
}

void QtDriver::fire()
{
    scheduler_.runDue();
    arm();
}

} // namespace shell::qt
