/*
 * Plays the drill through its own controls on a clock the tests move by hand, then checks the
 * transcript, the streak and the attempts recorded. CatchDrillTest supplies wisketMoves, which
 * fixes the next move and lets it fly; the wisket must have been started first, or no line
 * appears. The fixtures derived from it start the wisket in SetUp and add a practice record, a
 * played channel or the auto pace. CatchDrillRunTest leaves the moves to the session's own random
 * draws.
 */
#include "auto_pace.h"
#include "catch_description.h"
#include "catch_drill.h"
#include "catch_lines.h"
#include "drill_bridge.h"
#include "testing/drill_session.h"
#include "testing/fake_channel.h"

#include <gmock/gmock.h>

#include <map>
#include <optional>

namespace catchdrill {
namespace {

using namespace lines;

using shell::testing::enter;
using ::testing::ElementsAre;

// The values are indexes into List2 and must keep its order, since wisketMoves queues them as the
// draw and some tests read List2.item(move).
enum Move { Up, Down, Left, Right, Backwards, GoalPosts, Loop };

class CatchDrillTest : public shell::testing::DrillTest<CatchDrill> {
protected:
    // Lines up the wisket's next move and lets it fly: each start of the wisket
    // mover's countdown is at most one period away.
    void wisketMoves(Move move)
    {
        // Queued before the clock moves, because the draw happens inside the timer's tick. The 7
        // is the same range that timer1Tick draws from.
        shell::testing::queueChoice(session, move, 7);
        session.clock.advance(*session.clock.nextDueDelay());
    }
};

TEST_F(CatchDrillTest, LoadsIdleWithTheBannerAndAStreakOfZero)
{
    // Five periods of 2000 ms go by, and the mover ticks in each, but with Check2 clear it posts
    // nothing.
    session.clock.advance(10'000);
    EXPECT_THAT(drill.List1.items(), ElementsAre(kBanner));
    EXPECT_EQ(drill.gotf.caption(), "0");
    EXPECT_TRUE(drill.Option4.value());
    EXPECT_EQ(drill.Timer1.interval(), 2000);
    EXPECT_EQ(drill.Command1.caption(), "Start Wisket");
}

// The streak outlives the catch, which is why the last lines can catch again without a new follow.
TEST_F(CatchDrillTest, ThreeFollowsThenACatchStopsTheWisket)
{
    drill.Command1.click();
    EXPECT_EQ(drill.Command1.caption(), "Stop Wisket");
    EXPECT_TRUE(drill.Check2.checked());
    wisketMoves(Up);
    type("::up::");
    // The loop and the goal posts stand in opposite orders in List2 and in the judging table, so
    // these two moves show that judging goes by text and not by index.
    wisketMoves(Loop);
    type("::loop the loop::");
    wisketMoves(GoalPosts);
    type("::through the goal posts::");
    EXPECT_EQ(drill.gotf.caption(), "3");
    type("::catches::");
    EXPECT_THAT(
        lastLines(4), ElementsAre("(NickName)::through the goal posts::", "(NickName)::catches::", kCatches, kCaught));
    EXPECT_EQ(drill.Command1.caption(), "Start Wisket");
    EXPECT_FALSE(drill.Check2.checked());
    // This is what keeps the wisket still after a catch; the stop button leaves the timer enabled.
    EXPECT_FALSE(drill.Timer1.enabled());
    EXPECT_EQ(drill.gotf.caption(), "3");

    // The wisket stays still, and a second catch is judged a catch again.
    int const lines = drill.List1.count();
    session.clock.advance(10'000);
    EXPECT_EQ(drill.List1.count(), lines);
    type("::catches::");
    EXPECT_THAT(lastLines(2), ElementsAre(kCatches, kCaught));
}

// The streak goes to 1 on the first left, stays there for the repeat and the unanswered right, and
// reaches 2 on down. The trailing space at the end then makes the answer differ from the move,
// which costs the whole streak.
TEST_F(CatchDrillTest, OnlyTheAnswerDirectlyBelowAWisketLineCounts)
{
    drill.Command1.click();
    wisketMoves(Left);
    type("::left::");
    type("::left::"); // below the trainee's own line: no change
    wisketMoves(Right);
    wisketMoves(Down); // the unanswered line costs nothing
    type("::down::");
    EXPECT_EQ(drill.streak, 2);
    wisketMoves(Backwards);
    type("::backwards:: "); // anything else below a wisket line is wrong
    EXPECT_EQ(drill.streak, 0);
}

// A failed catch changes neither the streak nor the running wisket, so at 2 a single further
// follow is enough for the next catch.
TEST_F(CatchDrillTest, ACatchTooEarlyIsNoCatchAndKeepsTheStreak)
{
    drill.Command1.click();
    wisketMoves(Up);
    type("::up::");
    wisketMoves(Down);
    type("::down::");
    type("::catches::");
    EXPECT_EQ(drill.lastLine(), kNoCatch);
    EXPECT_EQ(drill.streak, 2);

    wisketMoves(Right);
    type("::right::");
    type("::catches::");
    EXPECT_THAT(lastLines(2), ElementsAre(kCatches, kCaught));
}

// With three follows made the catch would succeed, but it stands where the answer to the fourth
// move belongs. It is judged as a wrong follow first, and the catch then sees a streak of 0.
TEST_F(CatchDrillTest, ACatchBelowAWisketLineFirstResetsTheStreak)
{
    drill.Command1.click();
    for (Move move : {Up, Down, Left}) {
        wisketMoves(move);
        type(drill.List2.item(move));
    }
    wisketMoves(Right);
    type("::catches::");
    EXPECT_EQ(drill.streak, 0);
    EXPECT_EQ(drill.lastLine(), kNoCatch);
}

TEST_F(CatchDrillTest, StartingResetsTheStreakAndStoppingDoesNot)
{
    drill.Command1.click();
    wisketMoves(Up);
    type("::up::");
    drill.Command1.click();
    EXPECT_EQ(drill.Command1.caption(), "Start Wisket");
    EXPECT_EQ(drill.streak, 1);
    // Stopped, the mover ticks on without a move.
    int const lines = drill.List1.count();
    // Three whole periods of 2000 ms, so a mover that still posted would add three lines.
    session.clock.advance(6000);
    EXPECT_EQ(drill.List1.count(), lines);
    EXPECT_TRUE(drill.Timer1.enabled());
    drill.Command1.click();
    EXPECT_EQ(drill.streak, 0);
}

// A stamp in front of a line keeps it from matching, on either side of the exchange. A stamped
// move is no move, so its answer leaves the streak at 1, and a stamped catch gets no verdict.
TEST_F(CatchDrillTest, TimeStampsStopRecognition)
{
    drill.Command1.click();
    wisketMoves(Up);
    type("::up::");
    drill.Check1.click();
    session.timeOfDay.set("21:05:00");
    wisketMoves(Down);
    type("::down::");
    EXPECT_THAT(lastLines(2), ElementsAre("[21:05:00](Wisket)::down::", "[21:05:00](NickName)::down::"));
    EXPECT_EQ(drill.streak, 1);
    type("::catches::");
    // The trainee's own line is still the last one, so neither verdict was appended.
    EXPECT_EQ(drill.lastLine(), "[21:05:00](NickName)::catches::");

    // A plain wisket line answered with a time stamp is a wrong answer.
    drill.Check1.click();
    // The stamp is off while the wisket moves and on again for the answer, so the move is
    // recognised and the answer does not match it.
    wisketMoves(Left);
    drill.Check1.click();
    type("::left::");
    EXPECT_EQ(drill.streak, 0);
}

TEST_F(CatchDrillTest, FollowsUseTheCurrentNickname)
{
    drill.Command1.click();
    wisketMoves(Up);
    // Changed between the move and its answer, to a name with its own brackets and a letter
    // outside ASCII: the line must still be read as a move by the present nickname.
    drill.Text2.setText("Zoë (b)");
    type("::up::");
    EXPECT_EQ(drill.lastLine(), "(Zoë (b))::up::");
    EXPECT_EQ(drill.streak, 1);
}

TEST_F(CatchDrillTest, TheStreakStopsAtItsLargestValue)
{
    drill.Command1.click();
    // Set after the start, since starting puts the streak back to 0. 32767 is the largest 16-bit
    // value, so one more count would overflow.
    drill.streak = 32767;
    wisketMoves(Up);
    type("::up::");
    EXPECT_EQ(drill.streak, 32767);
    EXPECT_EQ(drill.gotf.caption(), "32767");
}

TEST_F(CatchDrillTest, TheWisketMovesOncePerPeriodOfTheChosenOption)
{
    // The mover has counted down since load; starting it does not restart that.
    session.clock.advance(700);
    drill.Command1.click();
    // 700 + 1299 is 1999 ms since load, one short of the 2000 ms period, so the banner is still
    // the only line.
    session.clock.advance(1299);
    EXPECT_EQ(drill.List1.count(), 1);
    session.clock.advance(1);
    EXPECT_EQ(drill.List1.count(), 2);

    // Chosen just after a tick, so whole periods follow: four of 500 ms take the count from 2 to
    // 6. The 2.5 second option below is also chosen on a tick.
    drill.Option1.click();
    session.clock.advance(500 * 4);
    EXPECT_EQ(drill.List1.count(), 6);
    drill.Option5.click();
    session.clock.advance(2499);
    EXPECT_EQ(drill.List1.count(), 6);
    session.clock.advance(1);
    EXPECT_EQ(drill.List1.count(), 7);
}

// The catch at 300 ms disables the mover and the start at 1000 ms enables it, so the next move
// comes at 3000 ms. Had the old countdown gone on, it would have come at 2000.
TEST_F(CatchDrillTest, AfterACatchTheNextStartCountsAWholePeriod)
{
    drill.Command1.click();
    // Set by hand, so the catch succeeds without three follows and the mover's first countdown is
    // still running.
    drill.streak = 3;
    session.clock.advance(300);
    type("::catches::");
    session.clock.advance(700);
    drill.Command1.click();
    int const lines = drill.List1.count();
    session.clock.advance(1999);
    EXPECT_EQ(drill.List1.count(), lines);
    session.clock.advance(1);
    EXPECT_EQ(drill.List1.count(), lines + 1);
}

using CatchDrillRunTest = shell::testing::DrillTest<CatchDrill>;

// No choice is queued here, so the list rests on the session's repeatable draws. Another order in
// List2, or another draw taken before or between the moves, changes the expected lines.
TEST_F(CatchDrillRunTest, EveryRunDrawsTheSameMoves)
{
    drill.Command1.click();
    session.clock.advance(5 * 2000);
    EXPECT_THAT(drill.List1.items(),
        ElementsAre(kBanner, "(Wisket)::through the goal posts::", "(Wisket)::up::", "(Wisket)::loop the loop::",
            "(Wisket)::through the goal posts::", "(Wisket)::up::"));
}

TEST_F(CatchDrillRunTest, EachMoveComesAboutEquallyOften)
{
    // With a period of 500 ms, each step of the loop below lets one move fly, so the last line is
    // a new move each time.
    drill.Option1.click();
    drill.Command1.click();
    std::map<std::string, int> seen;
    for (int i = 0; i < 7000; ++i) {
        session.clock.advance(500);
        ++seen[drill.lastLine()];
    }
    ASSERT_EQ(seen.size(), 7u);
    // 7000 moves over seven choices make 1000 each. The spread to expect is about 29, so 150
    // leaves room of some five times that.
    for (auto const& [line, count] : seen)
        EXPECT_NEAR(count, 1000, 150) << line;
}

} // namespace
} // namespace catchdrill

namespace catchdrill {
namespace {

// The practice record of a session: what each answer and each catch hands over.
class CatchRecordTest : public CatchDrillTest {
protected:
    // A derived fixture with its own SetUp must call this one, or the wisket stays idle and
    // wisketMoves brings no line.
    void SetUp() override { drill.Command1.click(); }
};

TEST_F(CatchRecordTest, EveryAnswerToAWisketLineIsAFollowTimedFromTheLine)
{
    using shell::Attempt;
    wisketMoves(Up);
    session.clock.advance(730);
    type("::up::");
    wisketMoves(Left);
    session.clock.advance(95);
    // Wrong on purpose: the attempt is expected to hold the wisket's "::left::", not the "::up::"
    // typed here.
    type("::up::");
    // A line that answers no wisket line is no attempt.
    type("::left::");
    drill.Text2.setText("Zoë");
    drill.Option1.click();
    // A move goes by unanswered at the new delay. It adds no attempt, so the count below stays at
    // three.
    session.clock.advance(*session.clock.nextDueDelay());
    wisketMoves(Loop);
    type("::loop the loop::");
    ASSERT_EQ(recorder.attempts.size(), 3u);
    Attempt const& first = recorder.attempts[0];
    EXPECT_EQ(first.kind, catchdrill::kFollow);
    EXPECT_EQ(first.outcome, catchdrill::outcomes::kFollowed);
    EXPECT_EQ(first.reactionMs, 730);
    EXPECT_EQ(first.move, "::up::");
    EXPECT_EQ(first.periodMs, 2000);
    EXPECT_EQ(first.nickname, "NickName");
    EXPECT_EQ(first.wallMs, session.timeOfDay.epochMs());
    EXPECT_FALSE(first.timeOption);
    EXPECT_EQ(recorder.attempts[1].outcome, catchdrill::outcomes::kMissed);
    EXPECT_EQ(recorder.attempts[1].reactionMs, 95);
    EXPECT_EQ(recorder.attempts[1].move, "::left::");
    // The clock did not move between the line and the answer: a reaction of 0 is a time, not a
    // missing one.
    EXPECT_EQ(recorder.attempts[2].reactionMs, 0);
    EXPECT_EQ(recorder.attempts[2].periodMs, 500);
    EXPECT_EQ(recorder.attempts[2].nickname, "Zoë");
}

TEST_F(CatchRecordTest, EveryCatchIsRecordedWithTheStreakItWasJudgedOn)
{
    // Nothing has been followed yet. The failed catch is still recorded, with a streak of 0 rather
    // than an empty value.
    type("::catches::");
    for (Move move : {Up, Down, Right}) {
        wisketMoves(move);
        // The list stops at Right, so the later moves of the enum would index past its end.
        type(std::vector<char const*>{"::up::", "::down::", "::left::", "::right::"}[static_cast<std::size_t>(move)]);
    }
    type("::catches::");
    std::vector<std::pair<shell::Outcome, std::optional<int>>> catches;
    for (auto const& attempt : recorder.attempts)
        if (attempt.kind == catchdrill::kCatch)
            catches.emplace_back(attempt.outcome, attempt.streak);
    EXPECT_THAT(catches,
        ElementsAre(std::pair{catchdrill::outcomes::kNoCatch, std::optional<int>(0)},
            std::pair{catchdrill::outcomes::kCaught, std::optional<int>(3)}));
}

// The stamp is on before the first move, so neither the answer nor the catch is recognised, and no
// attempt of either kind is handed over.
TEST_F(CatchRecordTest, TimeStampedLinesAreNoMovesAndRecordNothing)
{
    drill.Check1.click();
    wisketMoves(Up);
    type("::up::");
    type("::catches::");
    EXPECT_TRUE(recorder.attempts.empty());
}

} // namespace
} // namespace catchdrill

namespace catchdrill {
namespace {

// The drill in a real channel, whose server the test plays.
class CatchChannelTest : public CatchDrillTest {
protected:
    void SetUp() override
    {
        bridge.emplace(drill, channel, "Wisket");
        // Drops what was said while the bridge was set up, so a test can list the channel's lines
        // from the first move on.
        channel.said.clear();
        drill.Command1.click();
    }
    void trainee(std::string const& line) { channel.arrive("NickName", line); }
    chat::testing::FakeChannel channel{session.app.scheduler()};
    // Declared after the channel it is built on, so that it is destroyed first; optional because
    // it is built in SetUp.
    std::optional<chat::DrillBridge> bridge;
};

TEST_F(CatchChannelTest, TheTraineeFollowsAndCatchesFromTheChannel)
{
    for (Move move : {Up, Left, Down}) {
        wisketMoves(move);
        // Holds Up, Down and Left, which is enough for the three moves of this loop; Right would
        // need a fourth entry.
        trainee(std::vector<char const*>{"::up::", "::down::", "::left::"}[static_cast<std::size_t>(move)]);
    }
    EXPECT_EQ(drill.streak, 3);
    trainee("::catches::");
    EXPECT_THAT(lastLines(3), ElementsAre("(NickName)::catches::", kCatches, kCaught));
    // The wisket's moves are the bot's own chat; the trainee's lines are not said back.
    EXPECT_THAT(channel.said, ElementsAre("::up::", "::left::", "::down::", kCatches, kCaught));
}

// The rename adds a line to the transcript, but before the wisket's next move. It does not come
// between a move and its answer, so the streak goes on from 1 to 2.
TEST_F(CatchChannelTest, TheTraineePlaysOnUnderANewNickname)
{
    wisketMoves(Up);
    trainee("::up::");
    channel.rename("NickName", "Bob");
    wisketMoves(Left);
    channel.arrive("Bob", "::left::");
    EXPECT_EQ(drill.streak, 2);
    EXPECT_THAT(lastLines(3), ElementsAre("*** NickName is now known as Bob", "(Wisket)::left::", "(Bob)::left::"));
    // A move the channel could only hear after the shortest delay would come too late.
    EXPECT_EQ(channel.drillWait(), std::chrono::milliseconds(500));
}

// Judging looks just one line up, so the trainee's correct answer finds Bob's line there and is
// not judged. Bob's own line, directly below the move, adds nothing to the streak either.
TEST_F(CatchChannelTest, AnotherMembersLineStandsBetweenAMoveAndItsAnswer)
{
    wisketMoves(Up);
    channel.arrive("Bob", "::up::");
    trainee("::up::");
    EXPECT_EQ(drill.streak, 0);
    EXPECT_THAT(lastLines(3), ElementsAre("(Wisket)::up::", "(Bob)::up::", "(NickName)::up::"));
}

// The delay that follows the trainee: "auto" hands the choice of option to the coach,
// which steps it after every ten follows; the wisket flies as ever, at the delay in
// force.
class CatchAutoTest : public CatchRecordTest {
protected:
    void SetUp() override
    {
        // The base SetUp starts the wisket, without which follow would have no moves to answer.
        CatchRecordTest::SetUp();
        drill.setPace(&pace);
    }

    // Each answer comes with the clock still, so these follows have a reaction of 0 ms and a
    // streak that never breaks.
    void follow(int times)
    {
        for (int i = 0; i < times; ++i) {
            wisketMoves(Up);
            type("::up::");
        }
    }

    std::vector<shell::Attempt> history;
    // The function reads history when it is called, not when the fixture is built, so a test can
    // fill it up to the moment it clicks Auto.
    coach::AutoPace pace{description(), [this](std::string const&, coach::AutoPace::Done done) { done(history); }};
};

TEST_F(CatchAutoTest, StepsTheDelayAfterTenFollowsUntilTheTraineeChoosesOne)
{
    drill.Auto.click();
    // Nothing in the record yet: the delay stays, and the caption says it is auto's.
    EXPECT_TRUE(drill.Option4.value());
    EXPECT_EQ(drill.caption(), "Orbhunt - auto: 2 sec");
    // Nine follows are one short of a step; the tenth moves the delay from 2 to 1.5 seconds.
    follow(9);
    EXPECT_TRUE(drill.Option4.value());
    follow(1);
    EXPECT_TRUE(drill.Option3.value());
    EXPECT_EQ(drill.caption(), "Orbhunt - auto: 1.5 sec");
    // The new delay counts a whole period from the step.
    EXPECT_EQ(session.clock.nextDueDelay(), 1500);
    // The tenth follow was played at 2 seconds and is recorded so, though it brought about the
    // change to 1.5.
    EXPECT_EQ(recorder.attempts.back().periodMs, 2000);

    // A delay the trainee chooses ends auto; the follows then move nothing.
    drill.Option5.click();
    EXPECT_FALSE(drill.Auto.checked());
    EXPECT_EQ(drill.caption(), "Orbhunt");
    // As many follows as made a step before; with auto ended, the trainee's 2.5 seconds must
    // stand.
    follow(10);
    EXPECT_TRUE(drill.Option5.value());
}

TEST_F(CatchAutoTest, BeginsAtThePaceOfTheRecordAndCountsOnlyWhatTheRecordTakes)
{
    // Follows at 1000 ms, while the window stands at 2 seconds: auto should begin at the record's
    // delay and not at the one shown.
    for (int i = 0; i < 20; ++i)
        history.push_back({.kind = kFollow, .outcome = outcomes::kFollowed, .move = "::up::", .periodMs = 1000});
    drill.Auto.click();
    EXPECT_TRUE(drill.Option2.value());
    EXPECT_EQ(drill.caption(), "Orbhunt - auto: 1 sec");
    // A session that records nothing, or discards what it is given, gives the coach
    // nothing to go on.
    session.app.setRecorder(nullptr);
    // Three times the ten follows that make a step, so a coach that counted unrecorded follows
    // would have moved the delay.
    follow(30);
    EXPECT_TRUE(drill.Option2.value());
    struct Discarding final : shell::Recorder {
        void record(shell::Attempt) override {}
        // Tells the program that attempts handed over are not kept, so a recorder is present and
        // its follows must still not count.
        bool keeps() const override { return false; }
    } discarding;
    session.app.setRecorder(&discarding);
    follow(30);
    EXPECT_TRUE(drill.Option2.value());
    // Switching auto off leaves the delay where the coach put it and does not go back to 2
    // seconds.
    drill.Auto.click();
    EXPECT_EQ(drill.caption(), "Orbhunt");
    EXPECT_TRUE(drill.Option2.value());
}

} // namespace
} // namespace catchdrill
