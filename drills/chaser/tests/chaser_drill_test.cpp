/*
 * Drives the chaser practice window with typed lines and a manual clock, then checks transcript,
 * flags, timer and recorded attempts. An entered line is echoed with the nickname, and the judge
 * compares the last line whole with the known moves, sets app, st or sc, and posts a verdict once
 * a score or a block settles the attack. Separately, a key press starts Timer1: its first tick
 * arms the keeper, its second answers whatever line is last at that moment. Time passes only when
 * a test advances the clock, so moves entered without a wait all fall at the same instant. Later
 * fixtures add the attempt recorder and a chat channel to the same session.
 */
#include "chaser_description.h"
#include "chaser_drill.h"
#include "chaser_lines.h"
#include "drill_bridge.h"
#include "testing/drill_session.h"
#include "testing/fake_channel.h"

#include <gmock/gmock.h>

#include <array>
#include <optional>
#include <ostream>

namespace chaserdrill {
namespace {

using namespace lines;

using shell::testing::enter;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The attack record as the flags hold it: app, st, sc.
struct Record {
    // Set by an approach to any of the three goals; the goal itself is not kept here.
    int app;
    // Set by a shot at any goal, whether or not an approach came first.
    int st;
    // Reads 0 in every expectation here, because a score never stays on record: with an approach
    // or a shot it draws a verdict that clears all three flags, and alone it is cleared silently.
    int sc;
    bool operator==(Record const&) const = default;
};

// A chaser's session in the practice window, on a manual clock.
// The first key typed starts a keeper cycle when none is under way.
class ChaserDrillTest : public shell::testing::DrillTest<ChaserDrill> {
protected:
    // Enters the line in the companion window.
    void send(std::string const& line) { enter(drill.Form2.Text3, line); }
    // Reads the flags at the moment of the call, so a test must call it again after each step
    // instead of keeping an earlier result.
    Record record() const { return {drill.app.value(), drill.st.value(), drill.sc.value()}; }
};

TEST_F(ChaserDrillTest, LoadsWithTheBannerTheDefaultDelayAndTheKeeperIdle)
{
    // Ten seconds is longer than a whole default cycle of 2 x 3500 ms, so a keeper that started
    // without a key press would have shown itself by now.
    wait(10'000);
    EXPECT_THAT(drill.List1.items(), ElementsAre(kBanner));
    EXPECT_EQ(drill.Text1.text(), "");
    EXPECT_TRUE(drill.Option4.value());
    EXPECT_EQ(drill.Timer1.interval(), 3500);
    EXPECT_FALSE(drill.Timer1.enabled());
    // armed is 1 only between the two ticks of a cycle; an idle keeper and one waiting for its
    // first tick both read 0.
    EXPECT_EQ(drill.armed, 0);
    EXPECT_EQ(drill.linecount, 0);
    EXPECT_EQ(record(), (Record{0, 0, 0}));
    EXPECT_TRUE(drill.Form2.isOpen());
}

// Records the order in which windows are shown.
class ShownWindows final : public shell::Backend {
public:
    void windowShown(shell::Window& window, bool) override { shown.push_back(window.name()); }
    void windowClosed(shell::Window&) override {}
    std::vector<std::string> shown;
};

// Builds its own session instead of using the fixture, whose window is already shown when a test
// body begins; the backend has to be in place before show() to see the order.
TEST(ChaserDrillLoadTest, TheCompanionWindowOpensFirst)
{
    shell::testing::Session session;
    ShownWindows backend;
    session.app.setBackend(&backend);
    ChaserDrill drill(session.app);
    drill.show();
    EXPECT_THAT(backend.shown, ElementsAre("Form2", "Form1"));
    EXPECT_EQ(session.app.openWindows(), 2);
    // Locals are destroyed in reverse order, so the backend goes before the session. The app has
    // to let go of the pointer first.
    session.app.setBackend(nullptr);
}

// The period grows by 500 ms per option: Option1 gives 2000 ms, Option4 3500 ms and Option10 6500
// ms. The answer comes at twice that, hence 4000, 7000 and 13,000 ms. Each case gets a new
// session, so no cycle or line carries over.
TEST(ChaserDrillTimingTest, TheKeeperAnswersTwoPeriodsAfterTheKeyThatStartedTheCycle)
{
    struct Case {
        int option; // 1 to 10
        // Milliseconds from the first key to the answering tick. It must be even, since half of it
        // is taken as the timer period.
        int answerAt;
    };
    for (Case const c : {Case{4, 7000}, Case{1, 4000}, Case{10, 13'000}, Case{2, 5000}, Case{9, 12'000}}) {
        SCOPED_TRACE(c.option);
        shell::testing::Session session;
        ChaserDrill drill(session.app);
        drill.show();
        std::array<OptionButton*, 10> const options{&drill.Option1, &drill.Option2, &drill.Option3, &drill.Option4,
            &drill.Option5, &drill.Option6, &drill.Option7, &drill.Option8, &drill.Option9, &drill.Option10};
        options[static_cast<std::size_t>(c.option - 1)]->click();
        enter(drill.Text1, "shoots left goal");
        EXPECT_TRUE(drill.Timer1.enabled());

        // Stops one millisecond short of the first tick. For Option4 that is 3499 ms, and the next
        // step of 1 ms reaches the arming tick at 3500.
        session.clock.advance(c.answerAt / 2 - 1);
        EXPECT_EQ(drill.armed, 0);
        session.clock.advance(1);
        EXPECT_EQ(drill.armed, 1);
        // The banner and the echoed shot make two lines at the arming tick.
        EXPECT_EQ(drill.linecount, 2);
        // One millisecond before the second tick the shot must still be last, which shows that
        // arming posts nothing.
        session.clock.advance(c.answerAt / 2 - 1);
        EXPECT_EQ(drill.lastLine(), "(NickName)shoots left goal");
        session.clock.advance(1);
        EXPECT_THAT(drill.List1.items(), ElementsAre(kBanner, "(NickName)shoots left goal", kBlocks, kBlocked));
        EXPECT_FALSE(drill.Timer1.enabled());
        EXPECT_EQ(drill.armed, 0);
        // The list now holds four lines, but linecount still has the value from the arming tick:
        // the answering tick does not refresh it.
        EXPECT_EQ(drill.linecount, 2);
    }
}

TEST_F(ChaserDrillTest, TypingOnDuringACycleDoesNotHoldTheKeeperOff)
{
    // shell::testing::type only presses the keys, while the fixture's type also enters the line.
    // The cycle therefore starts here at 0 ms, although the line is entered at 6000 ms; the waits
    // of 999 and 1 ms then end exactly at 7000. A timer restarted by each key would answer much
    // later.
    shell::testing::type(drill.Text1, "approaches");
    wait(3000);
    shell::testing::type(drill.Text1, " left");
    wait(3000);
    type(" goal");
    EXPECT_THAT(lines(), ElementsAre("(NickName)approaches left goal"));
    wait(999);
    EXPECT_THAT(lines(), ElementsAre("(NickName)approaches left goal"));
    wait(1);
    EXPECT_THAT(lines(), ElementsAre("(NickName)approaches left goal", kMovesLeft));
}

// The shot is last at the arming tick at 3500 ms, but "nice try" arrives at 5000 ms and is last at
// 7000 ms. The keeper does not remember the line that was there when it armed.
TEST_F(ChaserDrillTest, TheAnsweringTickLooksOnlyAtTheLineThatIsLastThen)
{
    type("shoots left goal");
    wait(5000);
    type("nice try");
    wait(2000);
    // The shot is no longer last: the cycle ends without an answer.
    EXPECT_THAT(lines(), ElementsAre("(NickName)shoots left goal", "(NickName)nice try"));
    EXPECT_FALSE(drill.Timer1.enabled());
    EXPECT_EQ(drill.armed, 0);

    // The keeper's own answer is no move either.
    type("approaches right goal");
    wait(7000);
    EXPECT_EQ(drill.lastLine(), kMovesRight);
    // Starts a cycle without entering anything, so the keeper's own answer is still last when the
    // second tick comes.
    drill.Text1.pressKey('x');
    EXPECT_TRUE(drill.Timer1.enabled());
    wait(7000);
    EXPECT_FALSE(drill.Timer1.enabled());
    EXPECT_EQ(drill.lastLine(), kMovesRight);
    // Banner, shot, "nice try", approach and one answer: the extra cycle added no line.
    EXPECT_EQ(drill.List1.count(), 5);
}

TEST_F(ChaserDrillTest, ACycleThatEndsSilentlyIsFollowedByANewOneAtTheNextKey)
{
    // The first key starts the cycle; the move is not entered before its answering tick.
    shell::testing::type(drill.Text1, "s");
    // The whole cycle passes with only "s" in the input and the banner last, so it ends unanswered
    // and the timer stops. The "s" stays in the input, and the keys below complete it to "shoots
    // center goal".
    wait(7000);
    EXPECT_FALSE(drill.Timer1.enabled());
    EXPECT_THAT(drill.List1.items(), ElementsAre(kBanner));

    wait(500);
    type("hoots center goal");
    EXPECT_TRUE(drill.Timer1.enabled());
    wait(6999);
    EXPECT_THAT(lines(), ElementsAre("(NickName)shoots center goal"));
    wait(1);
    EXPECT_THAT(lines(), ElementsAre("(NickName)shoots center goal", kBlocks, kBlocked));

    // Enter on its own is a key press too.
    type("shoots right goal");
    wait(7000);
    // Posts an empty line, echoed as the bare "(NickName)". It pushes the verdict off the last
    // place and is no move, so the new cycle ends silently.
    drill.Text1.pressKey(shell::kEnterKey);
    EXPECT_TRUE(drill.Timer1.enabled());
    wait(7000);
    EXPECT_EQ(drill.lastLine(), "(NickName)");
}

// An approach to the center is answered with a move to the right, and every shot with a block. The
// last three cases differ from a move by a word, a capital or a trailing space, and the comparison
// of whole lines rejects them.
TEST(ChaserDrillKeeperTest, AnswersEachMoveFromItsTable)
{
    struct Case {
        char const* move;
        char const* answer; // null: no answer
    };
    for (Case const c : {Case{"approaches left goal", kMovesLeft}, Case{"approaches right goal", kMovesRight},
             Case{"approaches center goal", kMovesRight}, Case{"shoots left goal", kBlocks},
             Case{"shoots right goal", kBlocks}, Case{"shoots center goal", kBlocks}, Case{"scores left", nullptr},
             Case{"scores right", nullptr}, Case{"scores center", nullptr}, Case{"shoots the goal", nullptr},
             Case{"Shoots left goal", nullptr}, Case{"shoots left goal ", nullptr}}) {
        SCOPED_TRACE(c.move);
        shell::testing::Session session;
        ChaserDrill drill(session.app);
        drill.show();
        enter(drill.Text1, c.move);
        // Taken after the echo, the count is also the index of the next line to be added. Looking
        // there, and not at the last line, matters for shots, since the judge posts its verdict
        // below the block.
        int const before = drill.List1.count();
        session.clock.advance(7000);
        if (c.answer) {
            EXPECT_EQ(drill.List1.item(before), c.answer);
        } else {
            EXPECT_EQ(drill.List1.count(), before);
        }
    }
}

// One sequence of moves with the full transcript and flags expected at its end. The name becomes
// part of the test's name, so it may hold only letters and digits and must be unique in the suite.
struct JudgeCase {
    char const* name;
    std::vector<std::string> moves;
    std::vector<std::string> transcript; // after the banner
    Record record;
};

// GoogleTest finds this overload through the parameter's namespace and uses it to name the case in
// its output, in place of a dump of the object's bytes.
void PrintTo(JudgeCase const& judged, std::ostream* out)
{
    *out << judged.name;
}

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second testing::Test
// base beside the one the fixture already has.
class ChaserJudgeTest : public ChaserDrillTest, public ::testing::WithParamInterface<JudgeCase> {};

// Every case is entered within one keeper period, so the keeper never answers.
TEST_P(ChaserJudgeTest, JudgesTheAttackRecord)
{
    for (std::string const& move : GetParam().moves)
        type(move);
    EXPECT_THAT(lines(), ElementsAreArray(GetParam().transcript));
    EXPECT_EQ(record(), GetParam().record);
}

// A score is judged by what is on record: with app and st it scores, with st alone it lacks the
// approach, with app alone it lacks the shot, and with neither it is dropped. So "scores left"
// followed by an approach ends at {1, 0, 0} without a verdict; a score left on record would have
// drawn one there.
INSTANTIATE_TEST_SUITE_P(Verdicts, ChaserJudgeTest,
    ::testing::Values(
        JudgeCase{"ApproachShotAndScoreScore", {"approaches left goal", "shoots left goal", "scores left"},
            {"(NickName)approaches left goal", "(NickName)shoots left goal", "(NickName)scores left", kScores},
            {0, 0, 0}},
        JudgeCase{"TheGoalsNeedNotAgree", {"approaches left goal", "shoots right goal", "scores center"},
            {"(NickName)approaches left goal", "(NickName)shoots right goal", "(NickName)scores center", kScores},
            {0, 0, 0}},
        JudgeCase{"ShotAndScoreWithoutApproach", {"shoots left goal", "scores left"},
            {"(NickName)shoots left goal", "(NickName)scores left", kNoApproach}, {0, 0, 0}},
        JudgeCase{"ApproachAndScoreWithoutShot", {"approaches left goal", "scores left"},
            {"(NickName)approaches left goal", "(NickName)scores left", kNoShot}, {0, 0, 0}},
        JudgeCase{"ALoneScoreLeavesNoTrace", {"scores left", "approaches right goal"},
            {"(NickName)scores left", "(NickName)approaches right goal"}, {1, 0, 0}},
        JudgeCase{"ALoneScoreThenAShotDrawsNothing", {"scores right", "shoots center goal"},
            {"(NickName)scores right", "(NickName)shoots center goal"}, {0, 1, 0}},
        JudgeCase{"OtherLinesBetweenTheMovesAreIgnored",
            {"approaches center goal", "hi", "", "shoots center goal", "here goes", "scores right"},
            {"(NickName)approaches center goal", "(NickName)hi", "(NickName)", "(NickName)shoots center goal",
                "(NickName)here goes", "(NickName)scores right", kScores},
            {0, 0, 0}},
        JudgeCase{"ApproachesAndShotsOnlySetTheirFlags",
            {"approaches right goal", "shoots left goal", "approaches left goal", "shoots right goal"},
            {"(NickName)approaches right goal", "(NickName)shoots left goal", "(NickName)approaches left goal",
                "(NickName)shoots right goal"},
            {1, 1, 0}},
        JudgeCase{"MovesAreComparedWhole", {"approaches left goal ", "shoots Left goal", "scores left!", "scores"},
            {"(NickName)approaches left goal ", "(NickName)shoots Left goal", "(NickName)scores left!",
                "(NickName)scores"},
            {0, 0, 0}}),
    [](auto const& test) { return std::string(test.param.name); });

// Runs all 27 combinations in one session. Each verdict has to clear the record, or a flag left
// over could hide a missing one in the next round. Only the last line is compared, because four
// lines a round soon exceed what the transcript keeps.
TEST_F(ChaserDrillTest, AnyGoalsForApproachShotAndScoreMakeAScore)
{
    std::array<char const*, 3> const sides{"left", "right", "center"};
    for (char const* approach : sides)
        for (char const* shot : sides)
            for (char const* score : sides) {
                type(std::string("approaches ") + approach + " goal");
                type(std::string("shoots ") + shot + " goal");
                type(std::string("scores ") + score);
                EXPECT_EQ(drill.lastLine(), kScores) << approach << shot << score;
                EXPECT_EQ(record(), (Record{0, 0, 0}));
            }
}

// The approach starts the cycle at 0 ms and the shot comes at 1000 ms without restarting it, so
// the tick at 7000 ms finds the shot last. The block clears both flags.
TEST_F(ChaserDrillTest, AShotStillLastAtTheAnsweringTickIsBlocked)
{
    type("approaches left goal");
    wait(1000);
    type("shoots right goal");
    EXPECT_EQ(record(), (Record{1, 1, 0}));
    wait(6000);
    EXPECT_THAT(
        lines(), ElementsAre("(NickName)approaches left goal", "(NickName)shoots right goal", kBlocks, kBlocked));
    EXPECT_EQ(record(), (Record{0, 0, 0}));

    // A score after the block has nothing on record and is silently cleared.
    type("scores right");
    EXPECT_EQ(drill.lastLine(), "(NickName)scores right");
    EXPECT_EQ(record(), (Record{0, 0, 0}));
}

// The approach uses up the first cycle, and the shot starts a second. The score comes 6000 ms into
// it and its verdict is posted at once, so at 7000 ms the last line is the verdict, which the
// keeper does not answer.
TEST_F(ChaserDrillTest, AScoreInTimeBeatsTheKeeper)
{
    type("approaches left goal");
    wait(7000);
    EXPECT_EQ(drill.lastLine(), kMovesLeft);
    type("shoots left goal");
    wait(6000);
    type("scores left");
    wait(1000);
    EXPECT_THAT(lines(),
        ElementsAre("(NickName)approaches left goal", kMovesLeft, "(NickName)shoots left goal", "(NickName)scores left",
            kScores));
    EXPECT_FALSE(drill.Timer1.enabled());
}

TEST_F(ChaserDrillTest, TheBlockLineIsJudgedWhoeverPostsIt)
{
    type("approaches left goal");
    type("shoots left goal");
    // Posts the block directly while the clock stands still, so the keeper's timer cannot be what
    // produced it. The judge goes by the text of the last line alone.
    session.app.dispatch([this] { drill.append(kBlocks); });
    EXPECT_EQ(drill.lastLine(), kBlocked);
    EXPECT_EQ(record(), (Record{0, 0, 0}));

    // A trainee whose line echoes as the keeper's block is judged like it.
    drill.Text2.setText("E-Keeper");
    type("shoots left goal");
    // With the nickname "E-Keeper" the echo reads "(E-Keeper)Blocks goal", the same text as the
    // keeper's own line.
    type("Blocks goal");
    EXPECT_EQ(drill.lineBeforeLast(), kBlocks);
    EXPECT_EQ(drill.lastLine(), kBlocked);
    EXPECT_EQ(record(), (Record{0, 0, 0}));
}

TEST_F(ChaserDrillTest, ResetClearsTheRecordButTheKeeperStillAnswers)
{
    type("approaches left goal");
    wait(7000);
    type("shoots left goal");
    // Moves the shot off the last place. Without this line the judge would see the shot again
    // right after the reset, and st would be set once more.
    type("hold on");
    EXPECT_EQ(record(), (Record{1, 1, 0}));
    drill.Command1.click();
    EXPECT_EQ(record(), (Record{0, 0, 0}));
    EXPECT_TRUE(drill.Timer1.enabled());

    // The approach is forgotten: the shot and score lack it.
    type("shoots left goal");
    type("scores left");
    EXPECT_EQ(drill.lastLine(), kNoApproach);

    // Reset leaves a cycle under way alone; a block then still draws its verdict.
    type("shoots right goal");
    drill.Command1.click();
    // The judge sees the shot again at once, since it is still the last line.
    EXPECT_EQ(record(), (Record{0, 1, 0}));
    wait(7000);
    EXPECT_THAT(lines(),
        ElementsAre("(NickName)approaches left goal", kMovesLeft, "(NickName)shoots left goal", "(NickName)hold on",
            "(NickName)shoots left goal", "(NickName)scores left", kNoApproach, "(NickName)shoots right goal", kBlocks,
            kBlocked));
    EXPECT_EQ(record(), (Record{0, 0, 0}));
    EXPECT_FALSE(drill.Timer1.enabled());
}

// The stamp goes in front of the nickname, so no echoed line equals a move any longer, for the
// judge and the keeper alike. Key presses still start the timer, and each cycle runs its two ticks
// and ends unanswered.
TEST_F(ChaserDrillTest, TimeStampsStopAllRecognitionWhileCyclesStillRun)
{
    drill.Check1.click();
    session.timeOfDay.set("20:15:00");
    type("approaches left goal");
    type("shoots left goal");
    type("scores left");
    EXPECT_TRUE(drill.Timer1.enabled());
    EXPECT_EQ(record(), (Record{0, 0, 0}));
    wait(7000);
    EXPECT_THAT(lines(),
        ElementsAre("[20:15:00](NickName)approaches left goal", "[20:15:00](NickName)shoots left goal",
            "[20:15:00](NickName)scores left"));
    EXPECT_FALSE(drill.Timer1.enabled());
    EXPECT_EQ(drill.armed, 0);

    type("shoots left goal");
    EXPECT_TRUE(drill.Timer1.enabled());
    wait(7000);
    EXPECT_FALSE(drill.Timer1.enabled());
    EXPECT_EQ(drill.lastLine(), "[20:15:00](NickName)shoots left goal");
}

TEST_F(ChaserDrillTest, TheNicknameIsReadAtEveryComparison)
{
    type("approaches left goal");
    drill.Text2.setText("Zoë (b)");
    type("shoots left goal");
    type("scores left");
    // The approach under the old name is still on record: the flags outlive the name.
    EXPECT_EQ(drill.lastLine(), kScores);

    type("shoots left goal");
    // The echo keeps the name it was posted with, but the keeper builds its comparison from the
    // current one, so "(Zoë (b))shoots left goal" does not match a shot by Bob.
    drill.Text2.setText("Bob");
    wait(7000);
    // The shot under the old name is no move of Bob's.
    EXPECT_EQ(drill.lastLine(), "(Zoë (b))shoots left goal");

    // An empty nickname still gives the parentheses, and "()approaches center goal" is recognized
    // as a move.
    drill.Text2.setText("");
    type("approaches center goal");
    wait(7000);
    EXPECT_EQ(lines().back(), kMovesRight);
    EXPECT_EQ(lines()[lines().size() - 2], "()approaches center goal");
}

TEST_F(ChaserDrillTest, AnotherDelayOptionAppliesToTheNextCycle)
{
    drill.Option1.click();
    EXPECT_EQ(drill.Timer1.interval(), 2000);
    EXPECT_FALSE(drill.Option4.value());
    type("approaches right goal");
    wait(4000);
    EXPECT_EQ(drill.lastLine(), kMovesRight);
    // Clicked between cycles, as the answer above ended the last one. Option7 means a period of
    // 5000 ms, so the next answer comes at 10,000 ms.
    drill.Option7.click();
    type("approaches left goal");
    wait(9999);
    EXPECT_EQ(drill.lastLine(), "(NickName)approaches left goal");
    wait(1);
    EXPECT_EQ(drill.lastLine(), kMovesLeft);
}

TEST_F(ChaserDrillTest, AFullTranscriptKeepsSeventeenLinesAroundTheKeepersAnswer)
{
    for (int i = 0; i < 16; ++i)
        type("line " + std::to_string(i));
    EXPECT_EQ(drill.List1.count(), 17);
    type("approaches left goal");
    EXPECT_EQ(drill.List1.count(), 17);
    EXPECT_EQ(drill.List1.item(0), "(NickName)line 0");
    wait(7000);
    EXPECT_EQ(drill.List1.count(), 17);
    EXPECT_EQ(drill.lastLine(), kMovesLeft);
    EXPECT_EQ(drill.lineBeforeLast(), "(NickName)approaches left goal");
    EXPECT_EQ(drill.linecount, 17);
}

TEST_F(ChaserDrillTest, CompanionLinesArePostedUnderThePracticeNicknameAndStartTheKeeper)
{
    drill.Text2.setText("Ann");
    send("approaches center goal");
    EXPECT_EQ(drill.lastLine(), "(Ann)approaches center goal");
    EXPECT_EQ(drill.Form2.Text3.text(), "");
    EXPECT_EQ(drill.app.value(), 1);
    EXPECT_TRUE(drill.Timer1.enabled());
    wait(7000);
    EXPECT_EQ(drill.lastLine(), kMovesRight);

    // "Send" posts the line as it stands, an empty one too, and starts the keeper.
    drill.Form2.Text3.edit("shoots right goal");
    // Text waiting in the companion's input does not start the keeper; posting it does. In the
    // practice window the first key is enough.
    EXPECT_FALSE(drill.Timer1.enabled());
    drill.Form2.Command1.click();
    EXPECT_EQ(drill.lastLine(), "(Ann)shoots right goal");
    EXPECT_TRUE(drill.Timer1.enabled());
    wait(7000);
    EXPECT_EQ(lines().back(), kBlocked);
    drill.Form2.Command1.click();
    EXPECT_EQ(drill.lastLine(), "(Ann)");
    EXPECT_TRUE(drill.Timer1.enabled());

    drill.Check1.click();
    send("scores left");
    // The stamp applies to companion lines too, and shows the session's preset time of day because
    // this test sets none.
    EXPECT_EQ(drill.lastLine(), "[12:34:56](Ann)scores left");
}

// Both inputs post under the same nickname into one transcript, so the judge cannot tell which
// window a move came from.
TEST_F(ChaserDrillTest, MovesFromBothWindowsMakeOneAttack)
{
    type("approaches left goal");
    send("shoots right goal");
    type("scores center");
    EXPECT_THAT(lines(),
        ElementsAre(
            "(NickName)approaches left goal", "(NickName)shoots right goal", "(NickName)scores center", kScores));
}

TEST_F(ChaserDrillTest, TypingInTheCompanionWindowWithoutEnterChangesNothing)
{
    shell::testing::type(drill.Form2.Text3, "shoots left goal");
    EXPECT_EQ(drill.Form2.Text3.text(), "shoots left goal");
    EXPECT_FALSE(drill.Timer1.enabled());
    wait(10'000);
    EXPECT_THAT(drill.List1.items(), ElementsAre(kBanner));
}

// Closing the companion discards its half-typed line, and Command3 opens it again with an empty
// input. When it is already open, Command3 must not clear what is being typed.
TEST_F(ChaserDrillTest, LoadScriptRomReopensTheCompanionWindowEmpty)
{
    shell::testing::type(drill.Form2.Text3, "half a line");
    drill.Form2.close();
    EXPECT_TRUE(drill.isOpen());
    EXPECT_FALSE(session.app.hasEnded());
    // Closing the companion window changes nothing in the practice window.
    type("approaches left goal");
    wait(7000);
    EXPECT_EQ(drill.lastLine(), kMovesLeft);

    drill.Command3.click();
    EXPECT_TRUE(drill.Form2.isOpen());
    EXPECT_EQ(drill.Form2.Text3.text(), "");
    // Showing it while it is open keeps it as it is.
    shell::testing::type(drill.Form2.Text3, "x");
    drill.Command3.click();
    EXPECT_EQ(drill.Form2.Text3.text(), "x");
}

// The program ends with its last open window, and onQuit has to run exactly once. After the
// practice window closes, Enter and "Send" in the companion post nothing and leave the text in the
// input, whereas a posted line would clear it.
TEST_F(ChaserDrillTest, TheProgramRunsUntilTheCompanionWindowClosesToo)
{
    int ended = 0;
    session.app.onQuit = [&] { ++ended; };
    type("shoots left goal");
    drill.close();
    EXPECT_FALSE(session.app.hasEnded());
    EXPECT_TRUE(drill.Form2.isOpen());

    // A line sent now goes nowhere, and the closed window's keeper stays still.
    send("approaches left goal");
    wait(10'000);
    EXPECT_THAT(lines(), ElementsAre("(NickName)shoots left goal"));
    EXPECT_EQ(drill.Form2.Text3.text(), "approaches left goal");
    drill.Form2.Command1.click();
    EXPECT_THAT(lines(), ElementsAre("(NickName)shoots left goal"));

    drill.Form2.close();
    EXPECT_TRUE(session.app.hasEnded());
    EXPECT_EQ(ended, 1);
}

TEST_F(ChaserDrillTest, ClosingTheCompanionWindowFirstLetsThePracticeWindowEndTheProgram)
{
    drill.Form2.close();
    EXPECT_FALSE(session.app.hasEnded());
    drill.close();
    EXPECT_TRUE(session.app.hasEnded());
}

} // namespace
} // namespace chaserdrill

namespace chaserdrill {
namespace {

// Reads the attempts that the fixture's recorder collects, one for each verdict, in the order they
// were drawn.
class ChaserRecordTest : public ChaserDrillTest {
protected:
    // Reduces each attempt to its outcome and reaction time so that a test can compare the whole
    // list at once. The kind is checked on the way, and a wrong one fails the test without
    // stopping it.
    std::vector<std::pair<shell::Outcome, std::optional<int>>> attacks() const
    {
        std::vector<std::pair<shell::Outcome, std::optional<int>>> seen;
        for (auto const& attempt : recorder.attempts) {
            EXPECT_EQ(attempt.kind, chaserdrill::kAttack);
            seen.emplace_back(attempt.outcome, attempt.reactionMs);
        }
        return seen;
    }
};

// The clock starts at the first move of each attack. The first runs from 0 to 1500 ms, the second
// from its shot at 1900 to 2150, the third from its approach at 2150 to 2750. The last begins with
// the shot at 2750 and is blocked at 7000, by the cycle that has been running since 0.
TEST_F(ChaserRecordTest, EveryVerdictIsAnAttackTimedFromItsFirstMove)
{
    type("approaches left goal");
    wait(1000);
    type("shoots left goal");
    wait(500);
    send("scores left");
    wait(400);
    type("shoots center goal");
    wait(250);
    type("scores center");
    type("approaches right goal");
    wait(600);
    type("scores right");
    // The keeper, woken by the first key 2750 ms ago, answers the shot two delays of
    // "3.5 sec" after that key.
    type("shoots left goal");
    wait(7000);
    using P = std::pair<shell::Outcome, std::optional<int>>;
    EXPECT_THAT(attacks(),
        ElementsAre(P{chaserdrill::outcomes::kScores, 1500}, P{chaserdrill::outcomes::kNoApproach, 250},
            P{chaserdrill::outcomes::kNoShotTaken, 600}, P{chaserdrill::outcomes::kBlocked, 7000 - 2750}));
    EXPECT_EQ(recorder.attempts[0].periodMs, 3500);
    // Each attack is at the goal shot at, or else the goal approached.
    std::vector<std::string> goals;
    for (shell::Attempt const& attempt : recorder.attempts)
        goals.push_back(attempt.move);
    EXPECT_THAT(goals, ElementsAre("left goal", "center goal", "right goal", "left goal"));
}

// Neither the lone score nor the approach before the reset may count as the first move. The attack
// is timed from the approach at 3000 ms to the score at 3300, giving 300; counting from the
// earlier approach at 1000 would give 2300. "hello" keeps the judge from seeing that approach
// again after the reset.
TEST_F(ChaserRecordTest, ALoneScoreAndAResetAttackAreForgotten)
{
    type("scores left");
    wait(1000);
    type("approaches left goal");
    type("hello");
    drill.Command1.click();
    wait(2000);
    type("approaches left goal");
    wait(300);
    type("shoots left goal");
    type("scores left");
    using P = std::pair<shell::Outcome, std::optional<int>>;
    EXPECT_THAT(attacks(), ElementsAre(P{chaserdrill::outcomes::kScores, 300}));
}

} // namespace
} // namespace chaserdrill

namespace chaserdrill {
namespace {

// Connects the drill to a chat channel in which the host speaks as "E-Keeper" and the trainee's
// lines arrive from outside.
class ChaserChannelTest : public ChaserDrillTest {
protected:
    void SetUp() override
    {
        bridge.emplace(drill, channel, "E-Keeper");
        // Drops anything said while the bridge was being set up, so that the test sees only the
        // lines it causes itself.
        channel.said.clear();
    }
    // Declared before the bridge, so it is destroyed after it and the bridge never outlives the
    // channel it was given.
    chat::testing::FakeChannel channel{session.app.scheduler(), "#practice", "E-Keeper"};
    std::optional<chat::DrillBridge> bridge;
};

// Lines from either of the host's inputs are echoed as "(E-Keeper)", which does not match a move
// under the trainee's nickname. Only the arriving line starts a cycle, and 7000 ms later the
// keeper blocks it.
TEST_F(ChaserChannelTest, TheTraineesLineWakesTheKeeperAndTheScriptRomIsTheHostsChat)
{
    // Neither input line of the host's is judged, nor wakes the keeper.
    send("scores left");
    type("scores left");
    EXPECT_FALSE(drill.Timer1.enabled());
    channel.arrive("NickName", "shoots left goal");
    EXPECT_TRUE(drill.Timer1.enabled());
    wait(7000);
    EXPECT_THAT(lines(),
        ElementsAre("(E-Keeper)scores left", "(E-Keeper)scores left", "(NickName)shoots left goal", kBlocks, kBlocked));
    // The arrived line is not said back to the channel. The keeper's answer goes out without its
    // "(E-Keeper)" prefix, and the verdict, which has none, goes out whole.
    EXPECT_THAT(channel.said, ElementsAre("scores left", "scores left", "Blocks goal", kBlocked));
}

} // namespace
} // namespace chaserdrill
