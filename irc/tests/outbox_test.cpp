#include "outbox.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace irc {
namespace {

using ::testing::ElementsAre;

class OutboxTest : public ::testing::Test {
protected:
    core::ManualClock clock;
    core::StateJournal journal;
    core::Scheduler scheduler{clock, journal};
    std::vector<std::string> sent;
    Outbox outbox{scheduler, RateLimit{},
        [this](std::string const& line) { sent.push_back(line + "@" + std::to_string(nowMs())); }};

    static constexpr Outbox::ChannelId kChannel = 1;

    void say(std::string line) { outbox.text(kChannel, chat::Priority::Drill, std::move(line)); }

    long nowMs() const
    {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count());
    }
};

TEST_F(OutboxTest, SendsThreeAtOnceThenOneEvery300Ms)
{
    for (std::string const line : {"a", "b", "c", "d", "e"})
        say(line);
    EXPECT_THAT(sent, ElementsAre("a@0", "b@0", "c@0"));
    clock.advance(2000);
    EXPECT_THAT(sent, ElementsAre("a@0", "b@0", "c@0", "d@300", "e@600"));
    // After a rest as long as the burst, three go at once again.
    clock.advance(900);
    say("f");
    say("g");
    say("h");
    say("i");
    EXPECT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent.back(), "h@2900");
}

TEST_F(OutboxTest, LongLinesCostTwoMillisecondsAByte)
{
    std::string const full(500, 'x');
    say(full);
    say(full);
    say(full);
    EXPECT_EQ(sent.size(), 1u);
    clock.advance(5000);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[1].ends_with("@400"));
    EXPECT_TRUE(sent[2].ends_with("@1400"));
}

TEST_F(OutboxTest, ControlLinesGoFirstAndOnlyTheNewestLinesOfAChannelWait)
{
    for (int i = 0; i < 3; ++i)
        say("burst");
    for (int i = 0; i < 40; ++i)
        say("chat" + std::to_string(i));
    outbox.control("PONG");
    EXPECT_EQ(outbox.dropped(), 8u);
    clock.advance(300);
    EXPECT_EQ(sent.back(), "PONG@300");
    clock.advance(300);
    EXPECT_EQ(sent.back(), "chat8@600");
    outbox.forget(kChannel);
    clock.advance(60'000);
    EXPECT_EQ(sent.back(), "chat8@600");
    EXPECT_EQ(outbox.waiting(), 0u);
    EXPECT_EQ(clock.nextDueDelay(), std::nullopt);
}

} // namespace
} // namespace irc
