/*
 * Tests the keeper drill on a simulated clock: the chaser's four plays, the start and stop button,
 * the three speeds, the judging of typed moves and the records of finished plays. KeeperSession
 * drives the drill and is mixed into each fixture, while kPlays holds the expected lines of a play
 * by its index. Typically a test queues a play, starts it, lets whole periods pass so that one
 * line appears per period, and types a move at the point under test. Order matters, since a move
 * counts only directly below the chaser line it answers.
 */
#include "keeper_description.h"
#include "keeper_drill.h"
#include "keeper_lines.h"
#include "testing/drill_session.h"

#include <gmock/gmock.h>

#include <tuple>

namespace keeperdrill {
namespace {

using namespace lines;

using shell::testing::enter;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The values serve both as indexes into kPlays and as the draw that start() queues, so their order
// must match the table and the drill's `play` numbers.
enum PlayIndex { Left, Center, Right, Pass };

// What a test expects of one play from its third line on; the first two lines, kReaches and
// kGrabs, are the same in all four plays and so are not listed.
struct PlayCase {
    char const* name;
    Timer KeeperDrill::*timer;
    Int16 KeeperDrill::*step;
    char const* approach;
    char const* shot;
    char const* finalLine;
    // The block that answers the shot; none for the fake shot.
    char const* block;
};

// Indexed by PlayIndex. The pass shares its approach line with the left play and differs only from
// the fourth line on, which is why a ready counts in both.
PlayCase const kPlays[] = {
    {"Left", &KeeperDrill::leftgoal, &KeeperDrill::leftstep, "(E-Chaser)Approaches left goal",
        "(E-Chaser)Shoots left goal", "(E-Chaser)Scores Left", "blocks left"},
    {"Center", &KeeperDrill::centergoal, &KeeperDrill::centerstep, "(E-Chaser)Approaches center goal",
        "(E-Chaser)Shoots center goal", "(E-Chaser)Scores center", "blocks center"},
    {"Right", &KeeperDrill::rightgoal, &KeeperDrill::rightstep, "(E-Chaser)Approaches right goal",
        "(E-Chaser)Shoots right goal", "(E-Chaser)Scores right", "blocks right"},
    {"Pass", &KeeperDrill::pass, &KeeperDrill::passstep, "(E-Chaser)Approaches left goal",
        "(E-Chaser)Fake Shoots left goal", "(E-Chaser)Passes to chaser2", nullptr},
};

// Kept apart from the gtest classes so that a fixture can pair it with either Test or
// TestWithParam.
class KeeperSession : public shell::testing::DrillSession<KeeperDrill> {
protected:
    // Lines up the play that the next start draws, then clicks "Start Chaser".
    void start(PlayIndex play)
    {
        // The choice must be queued before the click, because the start draws the play at once; 4
        // is the number of plays to choose from.
        shell::testing::queueChoice(session, play, 4);
        drill.Command1.click();
    }
    // Lets `n` periods of the medium speed pass: as many lines of a running play.
    void chaserLines(int n) { session.clock.advance(n * 3000); }
    std::vector<Timer*> playTimers() { return {&drill.leftgoal, &drill.centergoal, &drill.rightgoal, &drill.pass}; }
    void expectIdle()
    {
        // Idle means all of these together: the button offers a start, Check2 is clear, no play
        // timer runs and the step counters are back at 0, so the next play begins with its first
        // line.
        EXPECT_EQ(drill.Command1.caption(), "Start Chaser");
        EXPECT_FALSE(drill.Check2.checked());
        for (Timer* timer : playTimers())
            EXPECT_FALSE(timer->enabled()) << timer->name();
        for (Int16 const* step : {&drill.leftstep, &drill.centerstep, &drill.rightstep, &drill.passstep})
            EXPECT_EQ(*step, 0);
    }
};

class KeeperDrillTest : public KeeperSession, public ::testing::Test {};

TEST_F(KeeperDrillTest, LoadsIdleAtMediumWithTheFlagsClear)
{
    // A minute is twenty medium periods, so a timer left running at load would have added lines
    // below the banner.
    session.clock.advance(60'000);
    EXPECT_THAT(drill.List1.items(), ElementsAre(kBanner));
    EXPECT_TRUE(drill.Option2.value());
    for (Timer* timer : playTimers())
        EXPECT_EQ(timer->interval(), 3000) << timer->name();
    expectIdle();
    // Check1 turns on time stamps, as TimeStampedMovesMatchNothing shows; the other three hold the
    // judge's state.
    for (CheckBox const* flag : {&drill.Check1, &drill.a, &drill.b, &drill.scores})
        EXPECT_FALSE(flag->checked()) << flag->name();
}

struct Speed {
    char const* name;
    OptionButton KeeperDrill::*option;
    int period;
};

Speed const kSpeeds[] = {
    {"Fast", &KeeperDrill::Option1, 1500},
    {"Medium", &KeeperDrill::Option2, 3000},
    {"Slow", &KeeperDrill::Option3, 4000},
};

// gtest finds this overload by argument-dependent lookup and prints the name in a failure message
// instead of the object's bytes.
void PrintTo(Speed const& speed, std::ostream* out)
{
    *out << speed.name;
}

class KeeperPlayTest : public KeeperSession, public ::testing::TestWithParam<std::tuple<int, Speed>> {};

TEST_P(KeeperPlayTest, APlayPostsItsFiveLinesOnePeriodApartAndEnds)
{
    auto const [index, speed] = GetParam();
    PlayCase const& play = kPlays[index];
    (drill.*speed.option).click();
    start(static_cast<PlayIndex>(index));
    EXPECT_EQ(drill.play, index);
    EXPECT_EQ(drill.Command1.caption(), "Stop Chaser");
    EXPECT_TRUE(drill.Check2.checked());
    // The start posts nothing: the one line is still the banner.
    EXPECT_EQ(drill.List1.count(), 1);

    // The final line comes five periods after the click: 7.5, 15 or 20 seconds.
    for (char const* line : {kReaches, kGrabs, play.approach, play.shot, play.finalLine}) {
        int const count = drill.List1.count();
        // Stopping one millisecond short and then taking the last one pins each line to its exact
        // time: at the fast speed the first comes at 1500 ms and not at 1499.
        session.clock.advance(speed.period - 1);
        EXPECT_EQ(drill.List1.count(), count) << line;
        session.clock.advance(1);
        EXPECT_EQ(drill.lastLine(), line);
    }
    expectIdle();
    // Ten more periods bring no sixth line, so the play does not repeat.
    session.clock.advance(10 * speed.period);
    EXPECT_THAT(drill.List1.items(), ElementsAre(kBanner, kReaches, kGrabs, play.approach, play.shot, play.finalLine));
}

// Four plays at three speeds give twelve tests, with names such as LeftFast and PassSlow.
INSTANTIATE_TEST_SUITE_P(EveryPlayAtEverySpeed, KeeperPlayTest,
    ::testing::Combine(::testing::Range(0, 4), ::testing::ValuesIn(kSpeeds)),
    [](auto const& test) { return std::string(kPlays[std::get<0>(test.param)].name) + std::get<1>(test.param).name; });

class KeeperStopTest : public KeeperSession, public ::testing::TestWithParam<std::tuple<PlayIndex, PlayIndex>> {};

TEST_P(KeeperStopTest, AStopEndsThePlayAndTheNextStartRunsTheNewPlayFromTheTop)
{
    auto const [stopped, next] = GetParam();
    start(stopped);
    chaserLines(2);
    // Two lines and 1000 ms put the stop at 7000 ms, a third of the way into the third period.
    session.clock.advance(1000);
    drill.Command1.click();
    EXPECT_THAT(lastLines(3), ElementsAre(kReaches, kGrabs, kStopped));
    expectIdle();
    session.clock.advance(30'000);
    EXPECT_EQ(drill.lastLine(), kStopped);

    start(next);
    int const count = drill.List1.count();
    // A full new period must pass before the first line. If the 1000 ms from the stopped play
    // carried over, the line would already come after 2000 ms.
    session.clock.advance(2999);
    EXPECT_EQ(drill.List1.count(), count);
    session.clock.advance(1);
    EXPECT_EQ(drill.lastLine(), kReaches);
    chaserLines(4);
    PlayCase const& play = kPlays[next];
    EXPECT_THAT(lastLines(6), ElementsAre(kStopped, kReaches, kGrabs, play.approach, play.shot, play.finalLine));
    expectIdle();
}

// The pairs cover the same play again, where a leftover step count would show, and a change to
// another play's timer.
INSTANTIATE_TEST_SUITE_P(Plays, KeeperStopTest,
    ::testing::Values(std::tuple{Left, Left}, std::tuple{Left, Pass}, std::tuple{Pass, Right}), [](auto const& test) {
        return std::string(kPlays[std::get<0>(test.param)].name) + "Then" + kPlays[std::get<1>(test.param)].name;
    });

TEST_F(KeeperDrillTest, ANewSpeedReachesTheRunningPlayAtOnce)
{
    start(Right);
    chaserLines(1);
    // The change comes at 4000 ms, 1000 ms into the second period. Grabs then follows at 4000 +
    // 1500 = 5500 ms, not at 6000 ms as under the old period, nor at 4500 ms as it would if the
    // elapsed time counted.
    session.clock.advance(1000);
    drill.Option1.click();
    for (Timer* timer : playTimers())
        EXPECT_EQ(timer->interval(), 1500) << timer->name();
    // The countdown restarts with the new period from the change.
    session.clock.advance(1499);
    EXPECT_EQ(drill.lastLine(), kReaches);
    session.clock.advance(1);
    EXPECT_EQ(drill.lastLine(), kGrabs);
    // Three more fast periods cover the approach, the shot and the final line.
    session.clock.advance(3 * 1500);
    EXPECT_EQ(drill.lastLine(), "(E-Chaser)Scores right");
    expectIdle();
}

TEST_F(KeeperDrillTest, EveryRunDrawsTheSamePlays)
{
    // No play is queued here, so each click draws from the session's own random source. The ten
    // final lines read as the draws 3, 0, 3, 3, 0, 3, 3, 0, 2, 1, which another generator or a
    // different number of draws per start would alter.
    std::vector<std::string> finals;
    for (int i = 0; i < 10; ++i) {
        drill.Command1.click();
        // Five lines end the play, so that the next click is a start and not a stop.
        chaserLines(5);
        finals.push_back(drill.lastLine());
    }
    EXPECT_THAT(finals,
        ElementsAre("(E-Chaser)Passes to chaser2", "(E-Chaser)Scores Left", "(E-Chaser)Passes to chaser2",
            "(E-Chaser)Passes to chaser2", "(E-Chaser)Scores Left", "(E-Chaser)Passes to chaser2",
            "(E-Chaser)Passes to chaser2", "(E-Chaser)Scores Left", "(E-Chaser)Scores right",
            "(E-Chaser)Scores center"));
}

class KeeperJudgeTest : public KeeperSession, public ::testing::TestWithParam<PlayIndex> {
protected:
    // The pass must stay out of this suite, because its `block` is null and the tests build
    // strings from it.
    PlayCase const& play() const { return kPlays[GetParam()]; }
};

TEST_P(KeeperJudgeTest, ReadyAndBlockKeepTheGoal)
{
    start(GetParam());
    // The third line is the approach, and a ready must stand directly below it to count.
    chaserLines(3);
    type("gets ready");
    EXPECT_TRUE(drill.a.checked());
    chaserLines(1);
    // A score-pending flag that the player set by hand goes with the block verdict too.
    drill.scores.click();
    type(play().block);
    EXPECT_THAT(lastLines(3), ElementsAre(play().shot, std::string("(NickName)") + play().block, kBlocksGoal));
    // The verdict uses up the ready, so a later block needs a new one.
    EXPECT_FALSE(drill.a.checked());
    EXPECT_FALSE(drill.b.checked());
    EXPECT_FALSE(drill.scores.checked());

    // A second block below the verdict counts for nothing.
    type(play().block);
    // The repeat has the verdict above it and not the shot, so its own echo stays the last line.
    EXPECT_EQ(drill.lastLine(), std::string("(NickName)") + play().block);
    int const count = drill.List1.count();
    // Typing takes no time on the session clock, so the final line is still a full period after
    // the shot.
    session.clock.advance(3000 - 1);
    EXPECT_EQ(drill.List1.count(), count);
    session.clock.advance(1);
    EXPECT_EQ(drill.lastLine(), play().finalLine);
    session.clock.advance(10'000);
    EXPECT_EQ(drill.lastLine(), play().finalLine);
}

TEST_P(KeeperJudgeTest, ABlockWithoutGettingReadyLetsTheChaserScore)
{
    start(GetParam());
    chaserLines(4);
    type(play().block);
    EXPECT_THAT(lastLines(3), ElementsAre(play().shot, std::string("(NickName)") + play().block, kNotReady));
    // The verdict only marks a score as pending; kChaserScores waits until the play's final line
    // is up.
    EXPECT_TRUE(drill.scores.checked());
    EXPECT_FALSE(drill.b.checked());

    chaserLines(1);
    EXPECT_THAT(lastLines(2), ElementsAre(play().finalLine, kChaserScores));
    // The score line comes once and leaves the flag set; it is the next start that clears it.
    session.clock.advance(10'000);
    EXPECT_EQ(drill.lastLine(), kChaserScores);
    EXPECT_TRUE(drill.scores.checked());
    start(Right);
    EXPECT_FALSE(drill.scores.checked());
}

INSTANTIATE_TEST_SUITE_P(EveryGoal, KeeperJudgeTest, ::testing::Values(Left, Center, Right),
    [](auto const& test) { return std::string(kPlays[test.param].name); });

TEST_F(KeeperDrillTest, AReadyCarriesOverIntoLaterPlays)
{
    start(Left);
    chaserLines(3);
    type("gets ready");
    chaserLines(1);
    type("blocks right"); // the wrong goal
    // A block of the wrong goal draws no verdict and leaves the ready on record, and the final
    // line gets no score below it.
    EXPECT_EQ(drill.lastLine(), "(NickName)blocks right");
    chaserLines(1);
    EXPECT_EQ(drill.lastLine(), "(E-Chaser)Scores Left");

    start(Center);
    chaserLines(1);
    drill.Command1.click();
    // A stop keeps the ready too, so the block in the next play needs no new one.
    EXPECT_TRUE(drill.a.checked());
    start(Center);
    chaserLines(4);
    type("blocks center");
    EXPECT_EQ(drill.lastLine(), kBlocksGoal);
    EXPECT_FALSE(drill.a.checked());
}

TEST_F(KeeperDrillTest, ThePassPlayTakesAReadyButNoBlockAndNeverScores)
{
    start(Pass);
    chaserLines(3);
    type("gets ready");
    // The approach line is the same as in the left play, so a ready counts here as well.
    EXPECT_TRUE(drill.a.checked());
    chaserLines(1);
    type("blocks left");
    // The block would answer "Shoots left goal", but the line above it is the fake shot, so no
    // verdict follows and the ready stays.
    EXPECT_THAT(lastLines(2), ElementsAre("(E-Chaser)Fake Shoots left goal", "(NickName)blocks left"));
    EXPECT_TRUE(drill.a.checked());

    // Even with the score-pending flag set by hand, the pass brings no score.
    drill.scores.click();
    chaserLines(1);
    EXPECT_EQ(drill.lastLine(), "(E-Chaser)Passes to chaser2");
}

// A move that must not count. `chaserLines` is how many lines of the play are up before `typed` is
// entered; it must not exceed 5, since the test plays out the remainder.
struct MissCase {
    char const* name;
    PlayIndex play;
    int chaserLines;
    std::vector<std::string> typed;
};

void PrintTo(MissCase const& miss, std::ostream* out)
{
    *out << miss.name;
}

class KeeperMissTest : public KeeperSession, public ::testing::TestWithParam<MissCase> {};

TEST_P(KeeperMissTest, AMoveOutOfPlaceOrMisspeltCountsForNothing)
{
    MissCase const& miss = GetParam();
    start(miss.play);
    chaserLines(miss.chaserLines);
    // No chaser line comes between the typed ones. In ReadyAndBlockBelowTheShot the ready has the
    // shot above it instead of an approach, and the block then has the ready above it, so both
    // miss.
    for (std::string const& line : miss.typed)
        type(line);
    EXPECT_EQ(drill.lastLine(), "(NickName)" + miss.typed.back());
    EXPECT_FALSE(drill.a.checked());
    // Plays out the rest, so that a late verdict would be seen too: 5 - 3 = 2 lines for
    // ReadyWithATrailingBlank, none for BlockBelowTheFinalLine.
    chaserLines(5 - miss.chaserLines);
    EXPECT_THAT(drill.List1.items(), Not(Contains(kNotReady)));
    EXPECT_THAT(drill.List1.items(), Not(Contains(kBlocksGoal)));
}

INSTANTIATE_TEST_SUITE_P(Moves, KeeperMissTest,
    ::testing::Values(MissCase{"ReadyAndBlockBelowTheShot", Left, 4, {"gets ready", "blocks left"}},
        MissCase{"ReadyWithATrailingBlank", Right, 3, {"gets ready "}},
        MissCase{"ReadyBelowGrabs", Center, 2, {"gets ready"}},
        MissCase{"BlockBelowTheFinalLine", Right, 5, {"blocks right"}},
        MissCase{"WrongGoal", Right, 4, {"blocks left"}}, MissCase{"CapitalB", Right, 4, {"Blocks right"}},
        MissCase{"Centre", Center, 4, {"blocks centre"}}, MissCase{"GoalAdded", Left, 4, {"blocks left goal"}}),
    [](auto const& test) { return std::string(test.param.name); });

TEST_F(KeeperDrillTest, ABlockBelowTheStopLineCountsForNothing)
{
    start(Right);
    chaserLines(3);
    type("gets ready");
    chaserLines(1);
    // The stop line now stands between the shot and the block.
    drill.Command1.click();
    type("blocks right");
    EXPECT_THAT(lastLines(2), ElementsAre(kStopped, "(NickName)blocks right"));
    EXPECT_TRUE(drill.a.checked());
}

TEST_F(KeeperDrillTest, TimeStampedMovesMatchNothing)
{
    // With Check1 on, a time stands before the nickname in the echo, so the line as a whole no
    // longer equals the move's.
    drill.Check1.click();
    start(Right);
    chaserLines(3);
    type("gets ready");
    EXPECT_EQ(drill.lastLine(), "[12:34:56](NickName)gets ready");
    EXPECT_FALSE(drill.a.checked());
    chaserLines(1);
    type("blocks right");
    EXPECT_EQ(drill.lastLine(), "[12:34:56](NickName)blocks right");
}

TEST_F(KeeperDrillTest, MovesUseTheCurrentNicknameEvenAnEmptyOne)
{
    for (std::string const nickname : {"", "Zoë (b)"}) {
        SCOPED_TRACE(nickname);
        start(Left);
        chaserLines(3);
        // The name changes in mid-play, after the approach. A move must match under the name in
        // force when it is typed, for instance as "()gets ready" with an empty one, and
        // parentheses inside a name must not disturb the match.
        drill.Text2.setText(nickname);
        type("gets ready");
        chaserLines(1);
        type("blocks left");
        EXPECT_THAT(lastLines(2), ElementsAre("(" + nickname + ")blocks left", kBlocksGoal));
        chaserLines(1);
    }
}

TEST_F(KeeperDrillTest, TheJudgeComparesTextOnly)
{
    // Under the chaser's own name, the trainee's line is a chaser line.
    drill.Text2.setText("E-Chaser");
    // No play runs here. The typed shot reads exactly like the chaser's, so the block below it
    // counts and, with no ready on record, draws kNotReady.
    type("Shoots right goal");
    type("blocks right");
    EXPECT_THAT(lastLines(3), ElementsAre("(E-Chaser)Shoots right goal", "(E-Chaser)blocks right", kNotReady));
}

} // namespace
} // namespace keeperdrill

namespace keeperdrill {
namespace {

// Checks what the recorder keeps of a play, with the reactions measured on the session clock.
class KeeperRecordTest : public KeeperSession, public ::testing::Test {
protected:
    // Plays `play` at the medium speed: `ready` ms after the approach the trainee gets
    // ready, `block` ms after the shot types `blockLine`, where these are given.
    void playThrough(PlayIndex play, std::optional<int> ready, std::optional<int> block, char const* blockLine)
    {
        start(play);
        chaserLines(3);
        // `spent` is the part of the current period already used, so that each period still totals
        // 3000 ms. With a ready of 400 and a block of 350, the clock moves 400 + 2600 to the shot
        // and 350 + 2650 to the final line. A delay above 3000 would make the remainder negative.
        int spent = 0;
        if (ready) {
            session.clock.advance(*ready);
            type("gets ready");
            spent = *ready;
        }
        session.clock.advance(3000 - spent);
        spent = 0;
        if (block) {
            session.clock.advance(*block);
            type(blockLine);
            spent = *block;
        }
        session.clock.advance(3000 - spent);
    }
};

TEST_F(KeeperRecordTest, EveryPlayThatEndsIsASaveWithItsReactions)
{
    // The five plays end as blocked, not ready, wrong goal, no move at all and pass, and the
    // recorder must hold them in this order.
    playThrough(Left, 400, 350, "blocks left");
    playThrough(Right, std::nullopt, 900, "blocks right");
    playThrough(Center, 1200, 500, "blocks left");
    playThrough(Left, std::nullopt, std::nullopt, nullptr);
    playThrough(Pass, 700, 300, "blocks left");
    // The fields of an attempt that differ between the plays; the defaulted comparison lets
    // ElementsAre match whole rows.
    struct Seen {
        shell::Outcome outcome;
        std::optional<int> ready;
        std::optional<int> block;
        std::optional<bool> namedGoal;
        bool operator==(Seen const&) const = default;
    };
    std::vector<Seen> saves;
    std::vector<std::string> plays;
    for (auto const& attempt : recorder.attempts) {
        // Kind and period are the same for all five plays, so they are checked on the spot while
        // the other fields are collected.
        EXPECT_EQ(attempt.kind, keeperdrill::kSave);
        EXPECT_EQ(attempt.periodMs, 3000);
        saves.push_back({attempt.outcome, attempt.reactionMs, attempt.secondMs, attempt.namedGoal});
        plays.push_back(attempt.move);
    }
    EXPECT_THAT(plays, ElementsAre("left goal", "right goal", "center goal", "left goal", "pass"));
    EXPECT_THAT(saves,
        ElementsAre(Seen{keeperdrill::outcomes::kBlocked, 400, 350, true},
            Seen{keeperdrill::outcomes::kNotReady, std::nullopt, 900, true},
            // A block of the wrong goal keeps nothing, and the record says so.
            Seen{keeperdrill::outcomes::kChaserScored, 1200, 500, false},
            Seen{keeperdrill::outcomes::kChaserScored, std::nullopt, std::nullopt, std::nullopt},
            // A block below the fake shot is no block at all.
            Seen{keeperdrill::outcomes::kPass, 700, std::nullopt, std::nullopt}));
}

TEST_F(KeeperRecordTest, AStoppedPlayIsNoSave)
{
    start(Left);
    chaserLines(3);
    type("gets ready");
    // Stopped after the approach, the play never reaches its final line, and 20 more seconds add
    // no attempt either.
    drill.Command1.click();
    session.clock.advance(20'000);
    EXPECT_TRUE(recorder.attempts.empty());
}

} // namespace
} // namespace keeperdrill
