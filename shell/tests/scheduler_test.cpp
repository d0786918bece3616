/*
 * Tests how timers, watchers and alarms run on a manual clock. Timers with a longer period count
 * down and fire at their due times, noting name and time in a shared list. Enabled timers with a
 * period of 1 serve as watchers: they tick in passes after each event until a pass changes nothing
 * or the bound is reached. Showing the window starts its timers and settles the watchers as well,
 * so the tests create timers and set most callbacks before show().
 */
#include "testing/session.h"
#include "timing.h"
#include "toolkit.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace shell {
namespace {

using ::testing::ElementsAre;

struct Host final : Window {
    explicit Host(Application& application) : Window(application, "Form1", {}) {}
};

class SchedulerTest : public ::testing::Test {
protected:
    // The session must come before the window, which is built from its application, and is
    // destroyed after it.
    testing::Session session;
    Host window{session.app};
    std::vector<std::string> fired;

    // A delay timer that notes the time of each of its ticks.
    Timer& delayTimer(std::string name, int period, bool enabled = true)
    {
        timers.push_back(std::make_unique<Timer>(window, name, period, enabled));
        Timer& timer = *timers.back();
        // The lambda refers to the timer itself, so its name and the clock are read at the moment
        // of the tick.
        timer.onTick = [this, &timer] { fired.push_back(timer.name() + "@" + std::to_string(nowMs())); };
        return timer;
    }
    long nowMs() const
    {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(session.clock.now()).count());
    }

    // Held by pointer so that each timer keeps its address when the vector grows, as callbacks and
    // tests hold references to them.
    std::vector<std::unique_ptr<Timer>> timers;
};

TEST_F(SchedulerTest, ACountdownKeepsRunningWhenEveryPassAssignsTheSamePeriod)
{
    Timer& delay = delayTimer("delay", 2000);
    Timer poller(window, "poller", 1, true);
    // If assigning an equal period restarted the countdown, the delay would be pushed back each
    // time and never reach 2000.
    poller.onTick = [&] { delay.setInterval(2000); };
    window.show();
    for (int i = 0; i < 1999; ++i)
        session.clock.advance(1);
    EXPECT_TRUE(fired.empty());
    session.clock.advance(1);
    EXPECT_THAT(fired, ElementsAre("delay@2000"));
}

TEST_F(SchedulerTest, ADifferentPeriodRestartsTheCountdownFromNow)
{
    Timer& delay = delayTimer("delay", 2000);
    window.show();
    session.clock.advance(1500);
    // Set at 1500, the new period is due at 1500 + 500 = 2000 and again at 2500, where the test
    // stops.
    delay.setInterval(500);
    session.clock.advance(1000);
    EXPECT_THAT(fired, ElementsAre("delay@2000", "delay@2500"));
}

TEST_F(SchedulerTest, EnablingAnEnabledTimerKeepsItsCountdown)
{
    Timer& delay = delayTimer("delay", 1000);
    window.show();
    session.clock.advance(700);
    delay.setEnabled(true);
    // The 700 already run still count, so the tick comes at 1000; a restart would have moved it to
    // 1700.
    session.clock.advance(300);
    EXPECT_THAT(fired, ElementsAre("delay@1000"));
}

TEST_F(SchedulerTest, EnablingADisabledTimerStartsAFullCountdownOfItsCurrentPeriod)
{
    Timer& delay = delayTimer("delay", 1000, false);
    window.show();
    session.clock.advance(5000);
    delay.setInterval(1500);
    delay.setEnabled(true);
    session.clock.advance(1499);
    EXPECT_TRUE(fired.empty());
    session.clock.advance(1);
    // The time spent disabled does not count: enabled at 5000 with a period of 1500, the timer is
    // due at 6500 and is still silent at 6499.
    EXPECT_THAT(fired, ElementsAre("delay@6500"));
}

TEST_F(SchedulerTest, ALateTickFiresOnceAndTheNextKeepsItsPhase)
{
    delayTimer("delay", 1000);
    window.show();
    session.clock.jump(3500);
    EXPECT_THAT(fired, ElementsAre("delay@3500"));
    // The due times 1000, 2000 and 3000 were all passed, yet there is one tick. The next is due at
    // 4000, in step with the original start, and not a full period after the late tick.
    EXPECT_EQ(session.clock.nextDueDelay(), 500);
}

TEST_F(SchedulerTest, TimersDueTogetherFireInDueOrderTiesInCreationOrder)
{
    delayTimer("slow", 3000);
    delayTimer("fast", 1000);
    delayTimer("alsoFast", 1000);
    window.show();
    session.clock.advance(3000);
    // At 3000 all three are due, and "slow" goes first only because it was created first.
    EXPECT_THAT(fired,
        ElementsAre(
            "fast@1000", "alsoFast@1000", "fast@2000", "alsoFast@2000", "slow@3000", "fast@3000", "alsoFast@3000"));
}

TEST_F(SchedulerTest, NothingCountsDownWhileTheWindowIsClosedOrTheTimerHasNoPeriod)
{
    delayTimer("delay", 1000);
    // A period of 0 means that the timer never falls due, even when enabled in an open window.
    delayTimer("none", 0);
    EXPECT_EQ(session.clock.nextDueDelay(), std::nullopt);
    window.show();
    EXPECT_EQ(session.clock.nextDueDelay(), 1000);
    window.close();
    session.clock.advance(5000);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(session.clock.nextDueDelay(), std::nullopt);
}

TEST_F(SchedulerTest, AFlagSetAndClearedWithinAPassSettlesInOnePass)
{
    CheckBox flag(window, "flag", {}, "flag");
    Timer setter(window, "setter", 1, true);
    Timer clearer(window, "clearer", 1, true);
    setter.onTick = [&] { flag.setValue(1); };
    clearer.onTick = [&] { flag.setValue(0); };
    window.show();
    session.app.dispatch([] {});
    // The setter ticks before the clearer, so the flag ends the pass with the value it began with.
    // That counts as no change and no second pass follows.
    EXPECT_EQ(session.app.scheduler().lastSettlePasses(), 1);
    EXPECT_EQ(flag.value(), 0);
}

TEST_F(SchedulerTest, WatchersSettleAChainOfReactionsInOneEvent)
{
    ListBox list(window, "List1", {});
    Timer first(window, "first", 1, true);
    Timer second(window, "second", 1, true);
    // The later watcher reacts to the earlier one's line, which the earlier then
    // answers: three passes change something, the fourth finds nothing to do.
    first.onTick = [&] {
        if (list.count() > 0 && list.item(list.count() - 1) == "b")
            list.addItem("c");
    };
    second.onTick = [&] {
        if (list.count() > 0 && list.item(list.count() - 1) == "a")
            list.addItem("b");
    };
    window.show();
    session.app.dispatch([&] { list.addItem("a"); });
    EXPECT_THAT(list.items(), ElementsAre("a", "b", "c"));
    // In the first pass "second" answers "a" with "b", in the second pass "first" answers "b" with
    // "c", and the third finds nothing to do but is counted too.
    EXPECT_EQ(session.app.scheduler().lastSettlePasses(), 3);
}

TEST_F(SchedulerTest, AWatcherThatNeverSettlesStopsAtTheBound)
{
    Int16 counter(window);
    Timer restless(window, "restless", 1, true);
    restless.onTick = [&] { counter = static_cast<std::int16_t>(counter + 1); };
    window.show();
    // Showing the window is enough to start the settling. The counter differs after each pass, so
    // only the bound ends it, with one tick for each pass run.
    EXPECT_EQ(session.app.scheduler().boundHits(), 1);
    EXPECT_EQ(counter, Scheduler::kSettleBound);
}

TEST_F(SchedulerTest, AnAlarmGoesOffOnceInDueOrderAmongTheTimersAndTheWatchersSettleAfterIt)
{
    ListBox list(window, "List1", {});
    Timer watcher(window, "watcher", 1, true);
    watcher.onTick = [&] {
        if (list.count() > 0 && list.item(list.count() - 1) == "rang")
            list.addItem("seen@" + std::to_string(nowMs()));
    };
    delayTimer("delay", 1000);
    Alarm alarm(session.app.scheduler());
    alarm.onFire = [&] {
        fired.push_back("alarm@" + std::to_string(nowMs()));
        list.addItem("rang");
    };
    window.show();
    alarm.setIn(std::chrono::milliseconds(2000));
    // The nearest due time wins, here the timer's and not the alarm's at 2000.
    EXPECT_EQ(session.clock.nextDueDelay(), 1000);
    session.clock.advance(3000);
    // Due with the timer's second tick, the alarm comes after it, as it was made later.
    EXPECT_THAT(fired, ElementsAre("delay@1000", "delay@2000", "alarm@2000", "delay@3000"));
    // The watcher answers while the clock still stands at 2000, before the tick at 3000.
    EXPECT_THAT(list.items(), ElementsAre("rang", "seen@2000"));
    EXPECT_EQ(alarm.due(), std::nullopt);
}

TEST_F(SchedulerTest, AnAlarmMovesWhenSetAgainAndStaysSilentWhenCancelled)
{
    Alarm alarm(session.app.scheduler());
    alarm.onFire = [&] { fired.push_back("alarm@" + std::to_string(nowMs())); };
    alarm.setIn(std::chrono::milliseconds(500));
    // The second setting replaces the first, so nothing fires at 500.
    alarm.setAt(session.clock.now() + std::chrono::milliseconds(800));
    session.clock.advance(1000);
    alarm.setIn(std::chrono::milliseconds(100));
    alarm.cancel();
    session.clock.advance(1000);
    EXPECT_THAT(fired, ElementsAre("alarm@800"));
    EXPECT_EQ(session.clock.nextDueDelay(), std::nullopt);
    // An alarm may end itself from its own callback.
    auto own = std::make_unique<Alarm>(session.app.scheduler());
    // The callback destroys the alarm that is calling it, so whoever runs it must not touch the
    // alarm or the callback afterwards.
    own->onFire = [&] { own.reset(); };
    own->setIn(std::chrono::milliseconds(1));
    session.clock.advance(1);
    EXPECT_EQ(own, nullptr);
}

TEST_F(SchedulerTest, DisabledWatchersDoNotTick)
{
    int ticks = 0;
    Timer watcher(window, "watcher", 1, false);
    watcher.onTick = [&] { ++ticks; };
    window.show();
    session.app.dispatch([] {});
    EXPECT_EQ(ticks, 0);
}

} // namespace
} // namespace shell
