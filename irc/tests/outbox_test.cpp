#include "outbox.h"

#include <gmock/gmock.h>

#include <optional>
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

    void say(std::string line) { outbox.text(kChannel, Priority::Drill, std::move(line)); }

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

TEST_F(OutboxTest, ChatLeavesTheBurstToTheDrillSoATwoLineVerdictAfterRepliesGoesAtOnce)
{
    for (std::string const line : {"reply0", "reply1", "reply2"})
        outbox.text(kChannel, Priority::Chat, line);
    for (std::string const line : {"verdict0", "verdict1"})
        outbox.text(kChannel, Priority::Drill, line, std::chrono::milliseconds(500));
    clock.advance(5000);
    EXPECT_THAT(sent, ElementsAre("reply0@0", "verdict0@0", "verdict1@0", "reply1@900", "reply2@1200"));
    EXPECT_EQ(outbox.dropped(), 0u);
    EXPECT_EQ(clock.nextDueDelay(), std::nullopt);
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

// The order lines go in once the burst is spent, and which are dropped: channel 0
// stands for a protocol line; Drill stands for a scripted player's move. Lines come at 0 ms unless they say otherwise,
// and the next line goes every 300 ms.
TEST_F(OutboxTest, ChannelsTakeTurnsVerdictsGoBeforeMovesAndMovesBeforeChatAndTheLowestPriorityIsDropped)
{
    using std::chrono::milliseconds;
    struct Line {
        Outbox::ChannelId channel;
        Priority priority;
        std::string text;
        std::optional<milliseconds> maxWait = std::nullopt;
        int atMs = 0;
    };
    auto lines = [](Outbox::ChannelId channel, Priority priority, std::string const& prefix, int count) {
        std::vector<Line> made;
        for (int i = 0; i < count; ++i)
            made.push_back({channel, priority, prefix + std::to_string(i)});
        return made;
    };
    auto join = [](std::vector<std::vector<Line>> const& parts) {
        std::vector<Line> all;
        for (std::vector<Line> const& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    auto waiting = [](std::vector<Line> made, milliseconds maxWait) {
        for (Line& line : made)
            line.maxWait = maxWait;
        return made;
    };
    struct Case {
        std::string what;
        std::vector<Line> queued;
        // The first lines sent, in order.
        std::vector<std::string> first;
        std::size_t dropped;
        // Of them, the drill lines whose turn came too late.
        std::size_t late = 0;
    };
    std::size_t const full = Outbox::kMaxWaiting;
    auto const fullOfDrill = static_cast<int>(full);
    std::vector<Case> const cases = {
        {"channels take turns", join({lines(1, Priority::Drill, "a", 3), lines(2, Priority::Drill, "b", 2)}),
            {"a0", "b0", "a1", "b1", "a2"}, 0},
        {"a channel's chat never holds back another's verdict",
            join({lines(1, Priority::Chat, "chat", 5), lines(2, Priority::Drill, "verdict", 1)}),
            {"verdict0", "chat0", "chat1"}, 0},
        {"drill lines first, then chat in turns",
            {{1, Priority::Chat, "c1"}, {1, Priority::Drill, "d1"}, {2, Priority::Chat, "c2"},
                {2, Priority::Drill, "d2"}},
            {"d1", "d2", "c1", "c2"}, 0},
        {"protocol lines before all", {{1, Priority::Drill, "d"}, {0, Priority::Drill, "PONG"}}, {"PONG", "d"}, 0},
        {"a full channel drops its oldest drill line", lines(1, Priority::Drill, "d", fullOfDrill + 1), {"d1", "d2"},
            1},
        {"a full channel drops a chat line first",
            join({lines(1, Priority::Chat, "c", 2), lines(1, Priority::Drill, "d", fullOfDrill - 1)}), {"d0", "d1"}, 1},
        {"a chat line finding only drill lines in a full channel is dropped itself",
            join({lines(1, Priority::Drill, "d", fullOfDrill), lines(1, Priority::Chat, "c", 1)}), {"d0", "d1"}, 1},
        {"the limit is each channel's own",
            join({lines(1, Priority::Drill, "a", fullOfDrill), lines(2, Priority::Drill, "b", fullOfDrill)}),
            {"a0", "b0"}, 0},
        {"a full channel refuses new chat, so a paste loses its end", lines(1, Priority::Chat, "c", fullOfDrill + 2),
            {"c0", "c1"}, 2},
        {"a verdict after a 40-line paste goes next and pushes out the paste's newest line",
            join({lines(1, Priority::Chat, "paste", 40), {{1, Priority::Drill, "verdict", milliseconds(1500)}}}),
            {"verdict", "paste0", "paste1", "paste2"}, 9},
        {"a drill line whose turn comes after its longest wait is dropped, then chat goes",
            join({waiting(lines(1, Priority::Drill, "d", 5), milliseconds(1000)), lines(1, Priority::Chat, "c", 1)}),
            {"d0", "d1", "d2", "c0"}, 2, 2},
        {"a line goes at its deadline, not after it",
            {{1, Priority::Drill, "d0", milliseconds(300)}, {1, Priority::Drill, "d1", milliseconds(599)},
                {1, Priority::Drill, "d2", milliseconds(600)}},
            {"d0", "d2"}, 1, 1},
        {"chat has no deadline", waiting(lines(1, Priority::Chat, "c", 3), milliseconds(1)), {"c0", "c1", "c2"}, 0},
        {"another channel's late lines cost no turn",
            join({waiting(lines(1, Priority::Drill, "a", 3), milliseconds(0)),
                waiting(lines(2, Priority::Drill, "b", 3), milliseconds(1000))}),
            {"b0", "b1", "b2"}, 3, 3},
        {"a verdict goes before the moves waiting in its channel and in others",
            join({lines(1, Priority::Drill, "move", 3), lines(2, Priority::Drill, "other", 2),
                lines(1, Priority::Verdict, "verdict", 1)}),
            {"verdict0", "other0", "move0", "other1", "move1", "move2"}, 0},
        {"verdicts take turns between channels, a channel's chat and moves behind",
            join({lines(1, Priority::Chat, "chat", 2), lines(1, Priority::Drill, "move", 2),
                lines(1, Priority::Verdict, "a", 2), lines(2, Priority::Verdict, "b", 2)}),
            {"a0", "b0", "a1", "b1", "move0", "move1", "chat0", "chat1"}, 0},
        {"a verdict whose turn comes after its longest wait is dropped too",
            join({waiting(lines(1, Priority::Drill, "move", 2), milliseconds(2000)),
                waiting(lines(1, Priority::Verdict, "v", 5), milliseconds(1000))}),
            {"v0", "v1", "v2", "move0", "move1"}, 2, 2},
        {"in a full channel a verdict pushes out the oldest move",
            join({lines(1, Priority::Drill, "move", fullOfDrill), lines(1, Priority::Verdict, "verdict", 1)}),
            {"verdict0", "move1", "move2"}, 1},
        {"in a full channel of verdicts a move is refused",
            join({lines(1, Priority::Verdict, "v", fullOfDrill), lines(1, Priority::Drill, "move", 1)}), {"v0", "v1"},
            1},
        {"in a full channel late lines make room before chat is pushed out",
            join({lines(1, Priority::Chat, "c", 1),
                waiting(lines(1, Priority::Drill, "old", fullOfDrill - 1), milliseconds(100)),
                {{1, Priority::Drill, "new", milliseconds(1000), 200}}}),
            {"new", "c0"}, fullOfDrill - 1, fullOfDrill - 1},
    };
    for (Case const& c : cases) {
        sent.clear();
        outbox.reset();
        core::Time const start = clock.now();
        std::size_t const droppedBefore = outbox.dropped();
        std::size_t const lateBefore = outbox.droppedLate();
        // The burst goes on protocol lines, so that everything after waits.
        for (int i = 0; i < 3; ++i)
            outbox.control("burst");
        for (Line const& line : c.queued) {
            auto const due = start + milliseconds(line.atMs);
            if (clock.now() < due)
                clock.advance(static_cast<int>(std::chrono::duration_cast<milliseconds>(due - clock.now()).count()));
            if (line.channel == 0)
                outbox.control(line.text);
            else
                outbox.text(line.channel, line.priority, line.text, line.maxWait);
        }
        clock.advance(60'000);
        EXPECT_EQ(outbox.dropped() - droppedBefore, c.dropped) << c.what;
        EXPECT_EQ(outbox.droppedLate() - lateBefore, c.late) << c.what;
        std::vector<std::string> texts;
        for (std::size_t i = 3; i < sent.size(); ++i)
            texts.push_back(sent[i].substr(0, sent[i].find('@')));
        ASSERT_GE(texts.size(), c.first.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + static_cast<long>(c.first.size())), c.first)
            << c.what;
        EXPECT_EQ(texts.size() + c.dropped, c.queued.size()) << c.what;
    }
}

} // namespace
} // namespace irc
