#include "wake_up.h"

#include <QTest>
#include <gmock/gmock.h>

#include <chrono>
#include <memory>

namespace net {
namespace {

using std::chrono::milliseconds;

// These run on the real steady clock and Qt's real event loop: they wait for the
// wake-up to come, bounded, and check that it came once and never before its time.
class WakeUpTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
#ifdef __linux__
            wakeUp = TimerFdWakeUp::create();
#endif
            if (!wakeUp)
                GTEST_SKIP() << "no timerfd here";
        } else {
            wakeUp = std::make_unique<TimerWakeUp>(clock);
        }
        wakeUp->onWake = [this] { woken.push_back(clock.now()); };
    }

    // Waits until `count` wake-ups have come, or gives up after a generous bound.
    bool waitFor(std::size_t count) const
    {
        return QTest::qWaitFor([&] { return woken.size() >= count; }, 10'000);
    }

    core::SteadyClock clock;
    std::unique_ptr<WakeUp> wakeUp;
    std::vector<core::Time> woken;
};

TEST_P(WakeUpTest, WakesOnceAtItsDueTimeAndNeverBefore)
{
    core::Time const due = clock.now() + milliseconds(30);
    wakeUp->arm(due);
    ASSERT_TRUE(waitFor(1));
    EXPECT_GE(woken.front(), due);
    // Arming anew replaces the wake-up; a time past wakes at once.
    wakeUp->arm(clock.now() + std::chrono::hours(1));
    core::Time const past = clock.now() - milliseconds(5);
    wakeUp->arm(past);
    ASSERT_TRUE(waitFor(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(woken.size(), 2u);
}

TEST_P(WakeUpTest, ADisarmedWakeUpStaysQuiet)
{
    wakeUp->arm(clock.now() + milliseconds(20));
    wakeUp->arm(std::nullopt);
    // A second wake-up, due well after the first would have been, shows that the first
    // never came.
    TimerWakeUp witness(clock);
    bool witnessed = false;
    witness.onWake = [&] { witnessed = true; };
    witness.arm(clock.now() + milliseconds(80));
    ASSERT_TRUE(QTest::qWaitFor([&] { return witnessed; }, 10'000));
    EXPECT_TRUE(woken.empty());
}

INSTANTIATE_TEST_SUITE_P(BothWays, WakeUpTest, ::testing::Values(true, false),
    [](::testing::TestParamInfo<bool> const& param) { return param.param ? "TimerFd" : "QTimer"; });

TEST(MakeWakeUpTest, TheSteadyClockGetsTheTimerFdOnLinux)
{
    core::SteadyClock steady;
    core::ManualClock manual;
#ifdef __linux__
    EXPECT_NE(dynamic_cast<TimerFdWakeUp*>(makeWakeUp(steady).get()), nullptr);
#endif
    EXPECT_NE(dynamic_cast<TimerWakeUp*>(makeWakeUp(manual).get()), nullptr);
}

} // namespace
} // namespace net
