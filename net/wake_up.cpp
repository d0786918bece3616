#include "wake_up.h"

#include <chrono>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace net {

#ifdef __linux__
std::unique_ptr<TimerFdWakeUp> TimerFdWakeUp::create()
{
    int const fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<TimerFdWakeUp>(new TimerFdWakeUp(fd));
}

TimerFdWakeUp::TimerFdWakeUp(int fd) : fd_(fd), notifier_(fd, QSocketNotifier::Read)
{
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
        // Reading the count of expiries rearms the notifier.
        std::uint64_t expiries = 0;
        [[maybe_unused]] auto const got = read(fd_, &expiries, sizeof expiries);
        if (onWake)
            onWake();
    });
}

TimerFdWakeUp::~TimerFdWakeUp()
{
    notifier_.setEnabled(false);
    close(fd_);
}

void TimerFdWakeUp::arm(std::optional<core::Time> due)
{
    // An all-zero expiry disarms the timerfd; a due time already past fires it at once.
    itimerspec expiry{};
    if (due) {
        auto const ns = std::max(due->count(), std::int64_t{1});
        expiry.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        expiry.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &expiry, nullptr);
}
#endif

TimerWakeUp::TimerWakeUp(core::Clock& clock) : clock_(clock)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onWake)
            onWake();
    });
}

void TimerWakeUp::arm(std::optional<core::Time> due)
{
    if (!due) {
        timer_.stop();
        return;
    }
    core::Time const remaining = *due - clock_.now();
    // Rounding up: a wake-up that comes early only costs another short wait.
    auto const wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(remaining, core::Time{0}));
    timer_.start(static_cast<int>(wait.count()));
}

std::unique_ptr<WakeUp> makeWakeUp(core::Clock& clock)
{
#ifdef __linux__
    // The timerfd counts on CLOCK_MONOTONIC, so it can only serve the steady clock.
    if (dynamic_cast<core::SteadyClock*>(&clock))
        if (auto timerFd = TimerFdWakeUp::create())
            return timerFd;
#endif
    return std::make_unique<TimerWakeUp>(clock);
}

} // namespace net
