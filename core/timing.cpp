/*
 * Fires timers and alarms as their clock reaches them and lets watchers run until the state stops
 * changing. runDue picks the earliest due item, re-arms or clears it, then hands its callback to
 * dispatch, whose outermost call settles and notifies the listeners. Timers and alarms leave their
 * addresses with the scheduler and take them back on destruction, so it must outlive them. One
 * sequence counter numbers both kinds and decides ties.
 */
#include "timing.h"

#include <algorithm>

namespace core {

namespace {

Time millis(int ms)
{
    return std::chrono::milliseconds(ms);
}

} // namespace

Time SteadyClock::now() const
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

void ManualClock::advance(int ms)
{
    Time const target = now_ + millis(ms);
    while (scheduler_) {
        // Asked afresh each round, since a tick may start, move or stop countdowns. With a 400 ms
        // timer just started, advance(1000) stops at 400 and 800, then lands on 1000.
        std::optional<Time> due = scheduler_->nextDue();
        if (!due || *due > target)
            break;
        // An alarm may be set to a time already past, and time must not run backwards for it.
        now_ = std::max(now_, *due);
        scheduler_->runDue();
    }
    now_ = target;
}

void ManualClock::jump(int ms)
{
    now_ += millis(ms);
    if (scheduler_)
        scheduler_->runDue();
}

std::optional<int> ManualClock::nextDueDelay() const
{
    std::optional<Time> due = scheduler_ ? scheduler_->nextDue() : std::nullopt;
    if (!due)
        return std::nullopt;
    // Rounds towards zero: 1.5 ms left reads as 1, and an overdue countdown gives zero or a
    // negative number.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*due - now_).count());
}

Timer::Timer(TimerHost& host, std::string name, int interval, bool enabled)
    : Journaled(host.journal()), scheduler_(host.scheduler()), name_(std::move(name)), interval_(interval),
      enabled_(enabled), sequence_(scheduler_.nextSequence())
{
    host.adopt(*this);
}

Timer::~Timer()
{
    if (active_)
        scheduler_.deactivate(*this);
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    // Comes before the assignment, or the journal would save the new value and see no change.
    willChange();
    enabled_ = enabled;
    startCountdown();
}

void Timer::setInterval(int ms)
{
    if (ms == interval_)
        return;
    willChange();
    interval_ = ms;
    startCountdown();
}

void Timer::startCountdown()
{
    // The interval check also keeps a zero period out of the division in runDue.
    if (active_ && enabled_ && interval_ > 1)
        due_ = scheduler_.clock().now() + millis(interval_);
    else
        due_.reset();
}

void Timer::saveState()
{
    savedEnabled_ = enabled_;
    savedInterval_ = interval_;
}

bool Timer::differsFromSaved() const
{
    // The due time is left out, so a restarted countdown alone does not call for another settling
    // pass.
    return enabled_ != savedEnabled_ || interval_ != savedInterval_;
}

Alarm::Alarm(Scheduler& scheduler) : scheduler_(scheduler), sequence_(scheduler.nextSequence())
{
    scheduler_.alarms_.push_back(this);
}

Alarm::~Alarm()
{
    std::erase(scheduler_.alarms_, this);
}

void Alarm::setAt(Time due)
{
    due_ = due;
}

void Alarm::setIn(std::chrono::milliseconds delay)
{
    due_ = scheduler_.clock().now() + delay;
}

void Alarm::cancel()
{
    due_.reset();
}

Scheduler::Scheduler(Clock& clock, StateJournal& journal) : clock_(clock), journal_(journal)
{
    clock_.attach(this);
}

Scheduler::ListenerId Scheduler::onDispatched(std::function<void()> listener)
{
    dispatchListeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Scheduler::forgetDispatched(ListenerId id)
{
    // Only emptied here, so that a listener may forget itself or another while the
    // listeners are being called; the empty ones go once the calls are done.
    for (auto& [each, listener] : dispatchListeners_)
        if (each == id)
            listener = nullptr;
}

void Scheduler::notifyDispatched()
{
    // Indexing keeps the loop sound should a listener subscribe another, and a
    // listener's own dispatch notifies again within this loop.
    ++notifying_;
    for (std::size_t i = 0; i < dispatchListeners_.size(); ++i) {
        // A copy, so that the listener may forget itself.
        if (std::function<void()> const listener = dispatchListeners_[i].second)
            listener();
    }
    if (--notifying_ == 0)
        std::erase_if(dispatchListeners_, [](auto const& each) { return !each.second; });
}

std::optional<Time> Scheduler::nextDue() const
{
    std::optional<Time> earliest;
    for (Timer const* timer : timers_)
        if (timer->due_ && (!earliest || *timer->due_ < *earliest))
            earliest = timer->due_;
    for (Alarm const* alarm : alarms_)
        if (alarm->due_ && (!earliest || *alarm->due_ < *earliest))
            earliest = alarm->due_;
    return earliest;
}

void Scheduler::runDue()
{
    // Read once, so what falls due after this moment waits for another call.
    Time const now = clock_.now();
    for (;;) {
        Timer* next = nullptr;
        for (Timer* timer : timers_)
            if (timer->due_ && *timer->due_ <= now && (!next || *timer->due_ < *next->due_))
                next = timer;
        Alarm* alarm = nullptr;
        for (Alarm* candidate : alarms_)
            if (candidate->due_ && *candidate->due_ <= now && (!alarm || *candidate->due_ < *alarm->due_))
                alarm = candidate;
        if (alarm &&
            (!next || *alarm->due_ < *next->due_ ||
                (*alarm->due_ == *next->due_ && alarm->sequence_ < next->sequence_))) {
            // Cleared before the call, so that the callback can set the alarm again.
            alarm->due_.reset();
            // A copy, so that the callback may destroy its own alarm.
            std::function<void()> const fire = alarm->onFire;
            if (fire)
                dispatch(fire);
            continue;
        }
        if (!next)
            return;
        Time const period = millis(next->interval_);
        Time const due = *next->due_;
        // Skips missed periods but keeps the phase: a period of 1000 ms, due at 1000 with now at
        // 3500, gives 1000 + (2 + 1) * 1000 = 4000. Set before the tick, so that a handler that
        // disables or restarts the timer has the last word.
        next->due_ = due + ((now - due) / period + 1) * period;
        dispatch([next] {
            if (next->onTick)
                next->onTick();
        });
    }
}

void Scheduler::activate(Timer& timer)
{
    if (timer.active_)
        return;
    timer.active_ = true;
    // Placed by creation number, so that watchers run and ties resolve in the same order however
    // the owners open.
    auto at = std::upper_bound(timers_.begin(), timers_.end(), &timer,
        [](Timer const* a, Timer const* b) { return a->sequence_ < b->sequence_; });
    timers_.insert(at, &timer);
    timer.startCountdown();
}

void Scheduler::deactivate(Timer& timer)
{
    if (!timer.active_)
        return;
    timer.active_ = false;
    timer.due_.reset();
    std::erase(timers_, &timer);
}

void Scheduler::settle()
{
    // If pass 1 changes a value and pass 2 changes nothing, settling ends with lastSettlePasses_
    // at 2. dispatch still holds its depth here, so a dispatch made by a watcher runs inline
    // instead of settling again.
    for (int pass = 1; pass <= kSettleBound; ++pass) {
        journal_.begin();
        // Indexing keeps the loop sound should a watcher close its owner.
        for (std::size_t i = 0; i < timers_.size(); ++i) {
            Timer* timer = timers_[i];
            if (timer->enabled_ && timer->isWatcher() && timer->onTick)
                timer->onTick();
        }
        if (!journal_.end()) {
            lastSettlePasses_ = pass;
            return;
        }
    }
    lastSettlePasses_ = kSettleBound;
    ++boundHits_;
}

} // namespace core
