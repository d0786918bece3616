#pragma once

#include "journal.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace core {

class Scheduler;
class Timer;

// Time since the clock's own epoch.
using Time = std::chrono::nanoseconds;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Time now() const = 0;

private:
    friend class Scheduler;
    // A clock that drives time itself (the manual clock) needs the scheduler to fire
    // what falls due; a real clock ignores this.
    virtual void attach(Scheduler*) {}
};

class SteadyClock final : public Clock {
public:
    Time now() const override;
};

// Time that moves only when a test says so.
class ManualClock final : public Clock {
public:
    Time now() const override { return now_; }

    // Moves time forward by `ms`, firing every countdown that runs out on the way in
    // due order; each tick sees its own due time and is followed by settling.
    void advance(int ms);
    // Moves time forward by `ms` at once, as a busy user-interface thread would
    // experience it: every countdown that ran out meanwhile fires once, late.
    void jump(int ms);
    // Milliseconds until the next countdown runs out, or nothing when none runs.
    std::optional<int> nextDueDelay() const;

private:
    void attach(Scheduler* scheduler) override { scheduler_ = scheduler; }

    Time now_{0};
    Scheduler* scheduler_ = nullptr;
};

// What owns timers, such as a window: it makes them on its scheduler, and they count
// down only while the scheduler is told the owner is open.
class TimerHost {
public:
    virtual Scheduler& scheduler() = 0;
    virtual StateJournal& journal() = 0;
    virtual void adopt(Timer& timer) = 0;

protected:
    ~TimerHost() = default;
};

// A timer of a window. With an interval above 1 ms it is a delay timer that counts
// down on the clock; with an interval of 1 ms it is a watcher, which ticks whenever
// settling runs; with 0 it never ticks. Its countdown runs only while its window is
// open.
class Timer final : public Journaled {
public:
    Timer(TimerHost& host, std::string name, int interval, bool enabled);
    ~Timer();

    std::string const& name() const { return name_; }
    bool enabled() const { return enabled_; }
    int interval() const { return interval_; }
    bool isWatcher() const { return interval_ == 1; }
    // When the running countdown runs out, if one runs.
    std::optional<Time> due() const { return due_; }

    // Enabling an enabled timer changes nothing.
    void setEnabled(bool enabled);
    // The period it already has changes nothing; another period restarts a running
    // countdown.
    void setInterval(int ms);

    std::function<void()> onTick;

private:
    friend class Scheduler;
    void startCountdown();
    void saveState() override;
    bool differsFromSaved() const override;

    Scheduler& scheduler_;
    std::string name_;
    int interval_;
    bool enabled_;
    bool active_ = false;
    std::uint64_t sequence_;
    std::optional<Time> due_;
    int savedInterval_ = 0;
    bool savedEnabled_ = false;
};

// A callback due once at a time on the scheduler's clock, for what keeps time without
// a window, such as a network client's timeouts and retries. It fires through the
// scheduler's door as a delay timer does, in the same due order, so the manual clock
// drives it in tests and the event loop wakes for it in the programs. Setting it from
// outside a dispatch arms the event loop only at the next dispatch. An alarm lives no
// longer than its scheduler.
class Alarm final {
public:
    explicit Alarm(Scheduler& scheduler);
    ~Alarm();
    Alarm(Alarm const&) = delete;
    Alarm& operator=(Alarm const&) = delete;

    // Goes off once at `due`, or at the next run of what is due when that has passed;
    // setting a set alarm moves it.
    void setAt(Time due);
    void setIn(std::chrono::milliseconds delay);
    void cancel();
    std::optional<Time> due() const { return due_; }

    std::function<void()> onFire;

private:
    friend class Scheduler;

    Scheduler& scheduler_;
    std::uint64_t sequence_;
    std::optional<Time> due_;
};

// Runs every handler through one door and keeps the timers: delay timers fire when
// their countdown runs out, watchers settle after every dispatched event.
class Scheduler {
public:
    // Settling stops after this many passes even if the state still changes. It is a
    // safety net: no program of the suite comes near it.
    static constexpr int kSettleBound = 64;

    Scheduler(Clock& clock, StateJournal& journal);
    Scheduler(Scheduler const&) = delete;
    Scheduler& operator=(Scheduler const&) = delete;

    Clock& clock() const { return clock_; }

    // Runs `handler` to its end, then settles. A dispatch from inside a handler runs
    // at once and settles with the outer one.
    template <class Handler> void dispatch(Handler&& handler)
    {
        if (depth_ > 0) {
            handler();
            return;
        }
        ++depth_;
        handler();
        settle();
        --depth_;
        notifyDispatched();
    }

    // Calls `listener` after every outermost dispatch; the event loop re-arms its wait
    // here. Returns what forgetDispatched takes to stop it, which may be called from
    // inside a listener.
    using ListenerId = std::uint64_t;
    ListenerId onDispatched(std::function<void()> listener);
    void forgetDispatched(ListenerId id);

    // When the earliest countdown or alarm runs out, or nothing when none runs.
    std::optional<Time> nextDue() const;
    // Fires every delay timer and alarm that has run out by now, each once and in due
    // order, ties in creation order. A late timer fires once; the countdowns it
    // missed are not made up and its next one keeps its phase.
    void runDue();

    // A timer counts down only between these two, which its owner calls when it opens
    // and closes.
    void activate(Timer& timer);
    void deactivate(Timer& timer);

    // How many passes the last settling took, and how often settling hit its bound.
    int lastSettlePasses() const { return lastSettlePasses_; }
    int boundHits() const { return boundHits_; }

private:
    friend class Timer;
    friend class Alarm;
    std::uint64_t nextSequence() { return sequence_++; }
    void notifyDispatched();
    void settle();

    Clock& clock_;
    StateJournal& journal_;
    std::vector<Timer*> timers_; // active timers in creation order
    std::vector<Alarm*> alarms_; // in creation order
    std::vector<std::pair<ListenerId, std::function<void()>>> dispatchListeners_;
    ListenerId nextListener_ = 0;
    int notifying_ = 0;
    std::uint64_t sequence_ = 0;
    int depth_ = 0;
    int lastSettlePasses_ = 0;
    int boundHits_ = 0;
};

} // namespace core
