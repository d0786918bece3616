/*
 * Plays the practice window line by line against a clock moved by hand and checks the transcript,
 * the flags, the dodge timer and the recorded attempts. An opening hit sets Check and starts
 * Timer1, a follow-up clears Check, and when the dodge comes the state of Check decides between
 * the hit and the miss line. Check2 lets the first tick after load pass without a dodge, so with
 * the default delay the first verdict comes 8000 ms after its throw and later ones after 4000. A
 * test that advances the clock therefore has to know which dodge it is waiting for.
 */
#include "beater_description.h"
#include "beater_drill.h"
#include "beater_lines.h"
#include "testing/drill_session.h"

#include <gmock/gmock.h>

namespace beaterdrill {
namespace {

using namespace lines;

using shell::testing::enter;
using ::testing::ElementsAre;

using BeaterDrillTest = shell::testing::DrillTest<BeaterDrill>;

// The other tests build on this starting state: a transcript of one line, a period of 4000 ms, a
// stopped timer and a set skip flag. Changing these defaults shifts the clock steps and line
// counts used further down.
TEST_F(BeaterDrillTest, LoadsWithTheBannerTheDefaultDelayAndTheSkipFlag)
{
    EXPECT_EQ(drill.look().caption, "Vorlash V1.0 - Qorvane ");
    EXPECT_THAT(drill.List1.items(), ElementsAre(kBanner));
    EXPECT_EQ(drill.Text1.text(), "");
    EXPECT_TRUE(drill.Option4.value());
    EXPECT_EQ(drill.Timer1.interval(), 4000);
    EXPECT_FALSE(drill.Timer1.enabled());
    EXPECT_FALSE(drill.Check.checked());
    EXPECT_TRUE(drill.Check2.checked());
    EXPECT_FALSE(drill.Form2.isOpen());
    // Nothing happens while no hit is thrown.
    session.clock.advance(60'000);
    // The idle minute is fifteen default periods, so a timer running from load would have left a
    // dodge here.
    EXPECT_THAT(drill.List1.items(), ElementsAre(kBanner));

    // The pending-hit flag lies beyond the client area, the skip flag is hidden.
    EXPECT_GE(drill.Check.rect().left, drill.look().client.width);
    EXPECT_TRUE(drill.Check.visible());
    EXPECT_FALSE(drill.Check2.visible());
}

TEST_F(BeaterDrillTest, TheMenuShowsTheFormatOfTheMoves)
{
    // front() needs at least one menu, so a wrong count ends the test here.
    ASSERT_EQ(drill.menus().size(), 1u);
    shell::Menu const& menu = *drill.menus().front();
    EXPECT_EQ(menu.caption(), "File");
    std::vector<std::string> captions;
    for (shell::MenuItem const& item : menu.items())
        captions.push_back(item.caption);
    EXPECT_THAT(captions,
        ElementsAre("The Format is    -   hits crassle at <nicks> <part>",
            "Followed by       -    hits <samenick> <part>", "-",
            "I Appolagise fo the program - but beater is SO hard to do", "-",
            "SPELLING IS IMPORTANT - IT WONT WORK WITHOUT CORRECT SPELLING"));
}

TEST_F(BeaterDrillTest, EachDelayOptionGivesItsPeriod)
{
    // Holds a reference, so that the click reaches the drill's own button and not a copy.
    struct Case {
        shell::OptionButton& option;
        int period;
    };
    // The option numbers do not follow the periods: Option9 is the shortest at 1000 ms, Option1
    // gives 2500, and from there each step adds 500 up to Option8 at 6000.
    for (Case const& c : {Case{drill.Option9, 1000}, Case{drill.Option1, 2500}, Case{drill.Option2, 3000},
             Case{drill.Option3, 3500}, Case{drill.Option4, 4000}, Case{drill.Option5, 4500}, Case{drill.Option6, 5000},
             Case{drill.Option7, 5500}, Case{drill.Option8, 6000}}) {
        // No hit has been thrown, so this also shows that a click sets the interval while the
        // timer is stopped.
        c.option.click();
        EXPECT_EQ(drill.Timer1.interval(), c.period) << c.option.caption();
    }
}

// What an entered line counts as, read back from the traces it leaves in the flag and the timer.
enum class Hit { None, Opening, FollowUp };

struct RecognitionCase {
    char const* line;
    Hit hit;
    // GoogleTest finds this through argument-dependent lookup and prints the line in its messages,
    // where it would otherwise dump the bytes of the struct.
    friend void PrintTo(RecognitionCase const& c, std::ostream* out) { *out << '"' << c.line << '"'; }
};

class RecognitionTest : public BeaterDrillTest, public ::testing::WithParamInterface<RecognitionCase> {};

// The flag starts set and the dodge timer stopped, so that each kind of line leaves
// its own trace: an opening hit starts the timer, a follow-up clears the flag.
TEST_P(RecognitionTest, TellsHitsByTheirFormAndLength)
{
    drill.Check.setValue(1);
    type(GetParam().line);
    // The echo and the emptied input are due whatever the line is; the empty line leaves a bare
    // "(NickName)".
    EXPECT_EQ(drill.lastLine(), std::string("(NickName)") + GetParam().line);
    EXPECT_EQ(drill.Text1.text(), "");
    // The timer is asked first because an opening hit leaves Check set, just as a line that is no
    // hit does. Only with the timer stopped does Check tell a follow-up from nothing.
    Hit const seen = drill.Timer1.enabled() ? Hit::Opening : drill.Check.checked() ? Hit::None : Hit::FollowUp;
    EXPECT_EQ(seen, GetParam().hit);
    // Checked apart from the kind, since a running timer hides the flag above: an opening hit that
    // cleared Check would still be seen as Opening.
    EXPECT_EQ(drill.Check.checked(), GetParam().hit != Hit::FollowUp);
}

// Length divides the two forms at 22 characters. "hits crassle at Bob arm" has 23 and is an
// opening hit; "hits crassle at B arm" has 21 and, since it also begins with "hits " and ends with
// " arm", passes as a follow-up. "hits Alexandrina foot" has 21 and is a follow-up, but one more
// letter makes 22 and it is neither. The shortest follow-up is "hits foot" with 9. "hits crassle
// at é arm" has 21 characters but 22 bytes in UTF-8, so counting bytes would make it an opening
// hit.
INSTANTIATE_TEST_SUITE_P(Lines, RecognitionTest,
    ::testing::Values(RecognitionCase{"hits crassle at Bob arm", Hit::Opening},
        RecognitionCase{"hits crassle at Bob leg", Hit::Opening},
        RecognitionCase{"hits crassle at Bob foot", Hit::Opening},
        RecognitionCase{"hits crassle at Bob head", Hit::Opening},
        RecognitionCase{"hits crassle at Bob back", Hit::Opening},
        RecognitionCase{"hits crassle at Bob hand", Hit::Opening},
        // The four-letter parts need no space in front, arm and leg do.
        RecognitionCase{"hits crassle at Bobfoot", Hit::Opening}, RecognitionCase{"hits crassle at Bobarm", Hit::None},
        RecognitionCase{"hits crassle at Boblegs", Hit::None},
        // 21 characters is too short for an opening hit.
        RecognitionCase{"hits crassle at B arm", Hit::FollowUp}, RecognitionCase{"hits crassle at Bhand", Hit::None},
        RecognitionCase{"hits Crassle at Bob arm", Hit::None}, RecognitionCase{"hits crassle at Bob Arm", Hit::None},
        RecognitionCase{"hits Bob arm", Hit::FollowUp}, RecognitionCase{"hits Bob leg", Hit::FollowUp},
        RecognitionCase{"hits Ann foot", Hit::FollowUp}, RecognitionCase{"hits Bob head", Hit::FollowUp},
        RecognitionCase{"hits Bob back", Hit::FollowUp}, RecognitionCase{"hits Bob hand", Hit::FollowUp},
        RecognitionCase{"hits foot", Hit::FollowUp}, RecognitionCase{"hits  arm", Hit::FollowUp},
        RecognitionCase{"hits Alexandrina foot", Hit::FollowUp}, RecognitionCase{"hits Alexandrinas foot", Hit::None},
        RecognitionCase{"Hits Bob foot", Hit::None}, RecognitionCase{"hits Bobfoot", Hit::None},
        RecognitionCase{"hits Bob foot ", Hit::None}, RecognitionCase{"hits Bobarm", Hit::None},
        // Eight characters or fewer are no hit, even where prefix and suffix overlap.
        RecognitionCase{"hits arm", Hit::None}, RecognitionCase{"hit foot", Hit::None},
        RecognitionCase{"hits", Hit::None}, RecognitionCase{"", Hit::None},
        // Lengths and positions count characters, not bytes.
        RecognitionCase{"hits crassle at é arm", Hit::FollowUp},
        RecognitionCase{"hits crassle at Zoë arm", Hit::Opening},
        RecognitionCase{"hits crassle at Zoëfoot", Hit::Opening}, RecognitionCase{"hits Zoë foot", Hit::FollowUp},
        RecognitionCase{"hits Zoë-Zoë-Zoë arm", Hit::FollowUp}, RecognitionCase{"hits ëé", Hit::None},
        RecognitionCase{"hits 日本 hand", Hit::FollowUp}));

// The player text holds a space and two letters that take two bytes each in UTF-8. The flag going
// up with the throw and down with the follow-up shows that both lines were recognised.
TEST_F(BeaterDrillTest, PlayerTextIsTakenByCharacters)
{
    type("hits crassle at Zoë Ünal arm");
    EXPECT_TRUE(drill.Check.checked());
    type("hits Zoë Ünal arm");
    EXPECT_FALSE(drill.Check.checked());
}

TEST_F(BeaterDrillTest, AFollowUpBeforeTheDodgeIsAHit)
{
    type("hits crassle at Bob arm");
    session.clock.advance(3000);
    // It need not name the same player or part.
    type("hits Ann foot");
    // 3000 and 5000 ms make up the 8000 of a first dodge, so the follow-up falls well inside the
    // wait.
    session.clock.advance(5000);
    EXPECT_THAT(
        lastLines(4), ElementsAre("(NickName)hits crassle at Bob arm", "(NickName)hits Ann foot", kDodge, kHits));
    // The dodge stops the timer; the next one needs a new throw.
    EXPECT_FALSE(drill.Timer1.enabled());
}

// Check is still set when the dodge comes, and that makes the verdict a miss.
TEST_F(BeaterDrillTest, WithoutAFollowUpTheCrassleMisses)
{
    type("hits crassle at Bob head");
    session.clock.advance(8000);
    EXPECT_THAT(lastLines(3), ElementsAre("(NickName)hits crassle at Bob head", kDodge, kMisses));
    // The flag outlives the verdict.
    EXPECT_TRUE(drill.Check.checked());
}

// The wait runs from the throw, not from load: the tick 4000 ms after it only clears Check2, and
// the one at 8000 dodges. The steps of 7999 and 1 ms pin the dodge to its exact millisecond.
TEST_F(BeaterDrillTest, TheFirstDodgeWaitsTwoPeriodsAndLaterOnesOne)
{
    session.clock.advance(1234);
    type("hits crassle at Bob arm");
    session.clock.advance(7999);
    EXPECT_EQ(count(kDodge), 0);
    EXPECT_FALSE(drill.Check2.checked());
    session.clock.advance(1);
    EXPECT_EQ(count(kDodge), 1);
    EXPECT_FALSE(drill.Check2.checked());

    // Time spent with the timer stopped does not count towards the next wait, so the second throw
    // still gets its full 4000 ms.
    session.clock.advance(500);
    type("hits crassle at Bob leg");
    session.clock.advance(3999);
    EXPECT_EQ(count(kDodge), 1);
    session.clock.advance(1);
    EXPECT_EQ(count(kDodge), 2);

    // Another option changes the next delay.
    drill.Option9.click();
    type("hits crassle at Bob back");
    session.clock.advance(999);
    EXPECT_EQ(count(kDodge), 2);
    session.clock.advance(1);
    EXPECT_EQ(count(kDodge), 3);
    // No follow-up was typed, so the flag stayed set and all three dodges were misses.
    EXPECT_EQ(count(kMisses), 3);
}

// The second throw comes 2000 ms before the dodge is due. Had it restarted the timer, the dodge
// would be late; instead it comes at 6000 + 2000 and settles both throws, so the long wait
// afterwards brings no second one.
TEST_F(BeaterDrillTest, ASecondOpeningHitDoesNotPutTheDodgeOff)
{
    type("hits crassle at Bob arm");
    session.clock.advance(6000);
    type("hits crassle at Ann hand");
    EXPECT_TRUE(drill.Check.checked());
    session.clock.advance(2000);
    EXPECT_THAT(lastLines(3), ElementsAre("(NickName)hits crassle at Ann hand", kDodge, kMisses));
    session.clock.advance(20'000);
    EXPECT_EQ(count(kDodge), 1);
}

// By the time the follow-up arrives the dodge has stopped the timer, so there is no verdict left
// for it to change.
TEST_F(BeaterDrillTest, EachDodgeIsJudgedOnceAndLateFollowUpsChangeNothing)
{
    type("hits crassle at Bob foot");
    session.clock.advance(8000);
    type("hits Bob foot");
    session.clock.advance(20'000);
    EXPECT_THAT(lastLines(3), ElementsAre(kDodge, kMisses, "(NickName)hits Bob foot"));
    EXPECT_EQ(count(kMisses) + count(kHits), 1);
}

// The lone follow-up finds the flag already clear and leaves the timer off. It does not use up the
// skipped tick either, so the first throw after it still waits 8000 ms.
TEST_F(BeaterDrillTest, AFollowUpWithNoHitPendingChangesNothingSeen)
{
    type("hits Bob arm");
    EXPECT_FALSE(drill.Check.checked());
    EXPECT_FALSE(drill.Timer1.enabled());
    session.clock.advance(20'000);
    EXPECT_EQ(drill.lastLine(), "(NickName)hits Bob arm");

    // The next opening hit is pending again.
    type("hits crassle at Bob arm");
    session.clock.advance(8000);
    EXPECT_EQ(drill.lastLine(), kMisses);
}

// A nickname with parentheses of its own, or an empty one, changes the prefix of the echo but not
// what the line counts as. The nickname may also change between a throw and its follow-up without
// parting the two.
TEST_F(BeaterDrillTest, HitsAreEchoedAndJudgedUnderTheCurrentNickname)
{
    drill.Text2.setText("Zoë (b)");
    type("hits crassle at Bob arm");
    EXPECT_EQ(drill.lastLine(), "(Zoë (b))hits crassle at Bob arm");
    EXPECT_TRUE(drill.Check.checked());
    drill.Text2.setText("");
    type("hits Bob arm");
    EXPECT_EQ(drill.lastLine(), "()hits Bob arm");
    EXPECT_FALSE(drill.Check.checked());
}

TEST_F(BeaterDrillTest, TheTranscriptKeepsSeventeenLines)
{
    for (int i = 0; i < 20; ++i)
        type("line " + std::to_string(i));
    EXPECT_EQ(drill.List1.count(), 17);
    EXPECT_EQ(drill.List1.item(0), "(NickName)line 3");
}

// A line entered in the companion gets the same echo, flag and timer as one typed in the practice
// window, under the nickname in Text2. Only the box it came from is emptied, so the text half
// typed in Text1 has to survive.
TEST_F(BeaterDrillTest, TheScriptRomFeedsTheSameSubmitPath)
{
    drill.Command1.click();
    ASSERT_TRUE(drill.Form2.isOpen());
    shell::TextBox& text3 = drill.Form2.Text3;
    shell::testing::type(drill.Text1, "half typed");
    drill.Text2.setText("Ann");

    // Typing without Enter changes nothing in the practice window.
    shell::testing::type(text3, "hits crassle at Bob arm");
    EXPECT_EQ(drill.List1.count(), 1);
    // "Send" does nothing.
    drill.Form2.Command1.click();
    EXPECT_EQ(drill.List1.count(), 1);
    EXPECT_EQ(text3.text(), "hits crassle at Bob arm");

    text3.pressKey(shell::kEnterKey);
    EXPECT_EQ(drill.lastLine(), "(Ann)hits crassle at Bob arm");
    EXPECT_TRUE(drill.Check.checked());
    EXPECT_TRUE(drill.Timer1.enabled());
    EXPECT_EQ(text3.text(), "");
    EXPECT_EQ(drill.Text1.text(), "half typed");

    enter(text3, "hits Bob arm");
    EXPECT_FALSE(drill.Check.checked());
    EXPECT_EQ(text3.text(), "");
    // This was the first throw since load, so two default periods pass before the dodge although
    // it came from the companion.
    session.clock.advance(8000);
    EXPECT_THAT(lastLines(2), ElementsAre(kDodge, kHits));

    // A line that is no hit is echoed and emptied all the same.
    enter(text3, "x");
    EXPECT_EQ(drill.lastLine(), "(Ann)x");
    EXPECT_EQ(text3.text(), "");
}

TEST_F(BeaterDrillTest, ClosingThePracticeWindowClosesTheScriptRomAndEndsTheProgram)
{
    drill.Command1.click();
    drill.Command1.click();
    // The second click finds the companion already open and adds no third window.
    EXPECT_EQ(session.app.openWindows(), 2);

    // Closing the companion alone changes nothing in the practice window.
    drill.Form2.close();
    EXPECT_TRUE(drill.isOpen());
    EXPECT_FALSE(session.app.hasEnded());

    drill.Command1.click();
    // The companion is open again at this point, so the close has to take it along before the
    // program ends.
    drill.close();
    EXPECT_FALSE(drill.Form2.isOpen());
    EXPECT_EQ(session.app.openWindows(), 0);
    EXPECT_TRUE(session.app.hasEnded());
}

} // namespace
} // namespace beaterdrill

namespace beaterdrill {
namespace {

// What each judged hit hands to the practice record.
using BeaterRecordTest = BeaterDrillTest;

// For a confirmed throw, reactionMs runs from the throw to its follow-up and secondMs from there
// to the dodge, so the two add up to the whole wait: 1250 + 6750 = 8000 for the first throw, 300 +
// 3700 = 4000 for the last.
TEST_F(BeaterRecordTest, EachJudgedOpeningHitIsAHitWithItsConfirmationAndMargin)
{
    // The first throw waits two delays of "3.5 sec": the dodge comes 8000 ms on.
    type("hits crassle at Bob arm");
    session.clock.advance(1250);
    type("hits Bob arm");
    session.clock.advance(8000);
    // A throw never confirmed misses, and has no times.
    type("hits crassle at Ann leg");
    session.clock.advance(4000);
    // A miss after a line that was no follow-up keeps how long before the dodge it came.
    type("hits crassle at Ann hand");
    // The dodge is due 4000 ms after this throw. The wrong lines come at 1000 and 1500, and the
    // margin of 3000 expected below is counted from the first of them, not the last.
    session.clock.advance(1000);
    type("hist Ann hand");
    session.clock.advance(500);
    type("hits Ann hnad");
    session.clock.advance(3000);
    // The companion window's lines count alike.
    drill.Command1.click();
    enter(drill.Form2.Text3, "hits crassle at Ann leg");
    session.clock.advance(300);
    enter(drill.Form2.Text3, "hits Ann leg");
    session.clock.advance(4000);
    // The attempts are indexed from here on, so a wrong count has to stop the test.
    ASSERT_EQ(recorder.attempts.size(), 4u);
    EXPECT_EQ(recorder.attempts[0].kind, beaterdrill::kHit);
    EXPECT_EQ(recorder.attempts[0].outcome, beaterdrill::outcomes::kHits);
    EXPECT_EQ(recorder.attempts[0].reactionMs, 1250);
    EXPECT_EQ(recorder.attempts[0].secondMs, 8000 - 1250);
    EXPECT_EQ(recorder.attempts[0].periodMs, 4000);
    EXPECT_EQ(recorder.attempts[1].outcome, beaterdrill::outcomes::kMisses);
    EXPECT_EQ(recorder.attempts[1].reactionMs, std::nullopt);
    EXPECT_EQ(recorder.attempts[1].secondMs, std::nullopt);
    EXPECT_EQ(recorder.attempts[2].outcome, beaterdrill::outcomes::kMisses);
    EXPECT_EQ(recorder.attempts[2].reactionMs, std::nullopt);
    EXPECT_EQ(recorder.attempts[2].secondMs, 3000);
    EXPECT_EQ(recorder.attempts[3].outcome, beaterdrill::outcomes::kHits);
    EXPECT_EQ(recorder.attempts[3].reactionMs, 300);
    EXPECT_EQ(recorder.attempts[3].secondMs, 3700);
    // Each is at the part it was thrown at, whatever its follow-up names.
    std::vector<std::string> parts;
    for (shell::Attempt const& attempt : recorder.attempts)
        parts.push_back(attempt.move);
    EXPECT_THAT(parts, ::testing::ElementsAre("arm", "leg", "hand", "leg"));
}

// "hits crassle at Bob elbow" is long enough for an opening hit but ends in no known part. Without
// an opening hit the timer stays off, so there is no dodge to judge and nothing to record.
TEST_F(BeaterRecordTest, LinesThatAreNoHitAndFollowUpsWithoutAThrowRecordNothing)
{
    type("hits Bob arm");
    type("hits crassle at Bob elbow");
    type("");
    session.clock.advance(20'000);
    EXPECT_TRUE(recorder.attempts.empty());
}

} // namespace
} // namespace beaterdrill
