#include "shell/qt/qt_driver.h"

#include <chrono>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace shell::qt {

QtDriver::QtDriver(Scheduler& scheduler) : scheduler_(scheduler)
{
#ifdef __linux__
    // The timerfd counts on CLOCK_MONOTONIC, the steady clock's own, so it can only
    // serve a scheduler on that clock.
    if (dynamic_cast<SteadyClock*>(&scheduler_.clock()))
        timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(timerFd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            std::uint64_t expirations = 0;
            [[maybe_unused]] auto const got = read(timerFd_, &expirations, sizeof expirations);
            fire();
        });
    }
#endif
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    scheduler_.onDispatched([this] { arm(); });
    arm();
}

QtDriver::~QtDriver()
{
#ifdef __linux__
    notifier_.reset();
    if (timerFd_ >= 0)
        close(timerFd_);
#endif
}

void QtDriver::arm()
{
    std::optional<Time> const due = scheduler_.nextDue();
    if (due == armedFor_)
        return;
    armedFor_ = due;
#ifdef __linux__
    if (timerFd_ >= 0) {
        // An all-zero expiry disarms the timerfd; a due time already past fires it at
        // once.
        itimerspec expiry{};
        if (due) {
            auto const ns = std::max(due->count(), std::int64_t{1});
            expiry.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            expiry.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        }
        timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &expiry, nullptr);
        return;
    }
#endif
    if (!due) {
        timer_.stop();
        return;
    }
    Time const remaining = *due - scheduler_.clock().now();
    // Rounding up: a wake-up that comes early only costs another short wait.
    auto const wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(remaining, Time{0}));
    timer_.start(static_cast<int>(wait.count()));
}

void QtDriver::fire()
{
    armedFor_.reset();
    scheduler_.runDue();
    arm();
}

} // namespace shell::qt
