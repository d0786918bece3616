/*
 * Plays the enemy chaser's scripts and judges the trainee's answers to them. Command1 draws a play
 * and starts its timer, whose ticks post the play's lines. Meanwhile the polling timers compare
 * the last two lines of the transcript and set the flags a for ready and b for blocked, from which
 * timer6Tick makes the verdict. The parts thus work together through the transcript, the flags and
 * save_, which gathers the times and the verdict until the play's last line records them.
 */
#include "keeper_drill.h"
#include "keeper_description.h"

#include <algorithm>

namespace keeperdrill {

using namespace shell;

namespace {

// These lines are both posted and compared whole by the judge, so posting and judging must share
// the same constants.
constexpr std::string_view kReaches = "(E-Chaser)Reaches";
constexpr std::string_view kGrabs = "(E-Chaser)Grabs";
constexpr std::string_view kApproachesLeft = "(E-Chaser)Approaches left goal";
constexpr std::string_view kApproachesCenter = "(E-Chaser)Approaches center goal";
constexpr std::string_view kApproachesRight = "(E-Chaser)Approaches right goal";
constexpr std::string_view kShootsLeft = "(E-Chaser)Shoots left goal";
constexpr std::string_view kShootsCenter = "(E-Chaser)Shoots center goal";
constexpr std::string_view kShootsRight = "(E-Chaser)Shoots right goal";
constexpr std::string_view kScoresLeft = "(E-Chaser)Scores Left";
constexpr std::string_view kScoresCenter = "(E-Chaser)Scores center";
constexpr std::string_view kScoresRight = "(E-Chaser)Scores right";

constexpr std::string_view kStopped = "--------- Chaser STOPPED -------";
constexpr std::string_view kBlocksGoal = "---------- KEEPER BLOCKS GOAL --------";
// The transcript's line; the outcome of the same name for the record is written
// outcomes::kNotReady.
constexpr std::string_view kNotReady = "---- KEEPER NOT READY ----";
constexpr std::string_view kChaserScores = "----- Chaser Scores -----";

constexpr std::string_view kGetsReady = "gets ready";

} // namespace

// The table holds references to the timers and step counters, which the class declares before
// plays_ so that they exist by now.
KeeperDrill::KeeperDrill(Application& application)
    : PracticeWindow(application, "Wardhold", {6630, 4740}, "------ Welcome To Wardhold Created By Qorvane -------"),
      plays_{{
          {plays::kLeftGoal, leftgoal, leftstep, kApproachesLeft, kShootsLeft, kScoresLeft, outcomes::kChaserScored},
          {plays::kCenterGoal, centergoal, centerstep, kApproachesCenter, kShootsCenter, kScoresCenter,
              outcomes::kChaserScored},
          {plays::kRightGoal, rightgoal, rightstep, kApproachesRight, kShootsRight, kScoresRight,
              outcomes::kChaserScored},
          // The pass play approaches with the very line of the left-goal play.
          {plays::kPass, pass, passstep, kApproachesLeft, "(E-Chaser)Fake Shoots left goal",
              "(E-Chaser)Passes to chaser2", outcomes::kPass},
      }}
{
    usePracticeControls({List1, Text1, Text2, &Check1, Timer2, delayOptions, &Auto});
    Text1.onKeyPress = [this](int code) { text1KeyPress(code); };
    Command1.onClick = [this] { command1Click(); };
    // Capturing each by reference is sound beyond the loop: it refers to the element of plays_,
    // which lives as long as the drill.
    for (Play const& each : plays_)
        each.timer.onTick = [this, &each] { playTick(each); };
    Timer3.onTick = [this] { timer3Tick(); };
    Timer5.onTick = [this] { timer5Tick(); };
    Timer1.onTick = [this] { timer1Tick(); };
    Timer6.onTick = [this] { timer6Tick(); };
    Timer7.onTick = [this] { timer7Tick(); };
}

void KeeperDrill::formLoad()
{
    postBanner();
    Option2.setValue(true);
    resetSteps();
}

void KeeperDrill::text1KeyPress(int code)
{
    if (code != kEnterKey)
        return;
    echo(Text1.text());
    Text1.setText({});
}

KeeperDrill::Play const& KeeperDrill::drawnPlay() const
{
    // The index is in range because command1Click draws it out of 4, the size of plays_. A random
    // 0.5 gives index 2, the right goal.
    return plays_[static_cast<std::size_t>(play.get())];
}

void KeeperDrill::command1Click()
{
    // The caption is the state: it tells a start from a stop, so whatever ends a play must set it
    // back.
    if (Command1.caption() == kStart) {
        play = drawIndex(application().random(), 4);
        // A play stopped halfway leaves its times behind; they must not enter the next play's
        // record.
        save_ = {};
        drawnPlay().timer.setEnabled(true);
        Check2.setValue(1);
        scores.setValue(0);
        Command1.setCaption(kStop);
    } else {
        Command1.setCaption(kStart);
        Check2.setValue(0);
        // Without this, the next start of the same play would go on from the step where it was
        // stopped.
        resetSteps();
        append(std::string(kStopped));
        drawnPlay().timer.setEnabled(false);
    }
}

// Five ticks make a play, with the step going 0, 1, 2, 3, 4 and back to 0: reaches, grabs,
// approach, shot, final line. At 3000 ms a line, the final one comes 15 seconds after the start.
void KeeperDrill::playTick(Play const& current)
{
    if (!Check2.checked())
        return;
    // The steps are tested from the highest down, each on the step that the tests
    // above it left, so a step just taken never satisfies a later test of this tick.
    if (current.step == 4) {
        // Takes the verdict as it stands now; a block after the final line comes too late for this
        // record.
        recordSave(current);
        append(std::string(current.finalLine));
        current.timer.setEnabled(false);
        current.step = 0;
        Command1.setCaption(kStart);
        Check2.setValue(0);
        resetSteps();
    }
    if (current.step == 3) {
        append(std::string(current.shot));
        current.step = 4;
    }
    if (current.step == 2) {
        append(std::string(current.approach));
        current.step = 3;
    }
    if (current.step == 1) {
        append(std::string(kGrabs));
        current.step = 2;
    }
    // After the final step the counter is 0 again; the timer that step disabled keeps
    // the same tick from beginning the play anew.
    if (current.step == 0 && current.timer.enabled()) {
        append(std::string(kReaches));
        current.step = 1;
    }
}

void KeeperDrill::resetSteps()
{
    for (Play const& each : plays_)
        each.step = 0;
}

void KeeperDrill::timer3Tick()
{
    pollDelayOptions(delayOptions, {&leftgoal, &centergoal, &rightgoal, &pass});
}

void KeeperDrill::timer5Tick()
{
    // Three approaches serve four plays, since the pass play shares the left one. The answer must
    // follow the approach directly: a line in between loses it.
    for (std::string_view approach : {kApproachesCenter, kApproachesRight, kApproachesLeft})
        if (lastLineIsMove(kGetsReady) && lineBeforeLast() == approach) {
            a.setValue(1);
            // The poll meets the same two lines again and again, so the first measurement is kept.
            if (!save_.readyMs)
                save_.readyMs = lastLineAnswerMs();
        }
}

void KeeperDrill::timer1Tick()
{
    struct Block {
        std::string_view move;
        std::string_view shot;
    };
    std::array<Block, 3> const blocks{
        {{"blocks left", kShootsLeft}, {"blocks right", kShootsRight}, {"blocks center", kShootsCenter}}};
    // The flag needs the block to match the goal shot at. The pass play's fake shot is not among
    // the shots, so a block after it sets nothing.
    for (Block const& block : blocks)
        if (lastLineIsMove(block.move) && lineBeforeLast() == block.shot)
            b.setValue(1);
    // The record also notes a block of the wrong goal, which keeps nothing.
    if (save_.blockMs)
        return;
    for (Block const& block : blocks)
        if (lastLineIsMove(block.move))
            for (Block const& shot : blocks)
                if (lineBeforeLast() == shot.shot) {
                    save_.blockMs = lastLineAnswerMs();
                    // Both loops run over the same array, so equal addresses mean the same goal.
                    // "blocks left" after the shot at the right goal pairs two different elements
                    // and gives false.
                    save_.namedGoal = &shot == &block;
                }
}

void KeeperDrill::timer6Tick()
{
    // Posting a verdict also pushes the block from the last line, so timer1Tick does not set b
    // again for it. Clearing b here keeps the second test from adding "not ready" in the same
    // tick.
    if (b.checked() && a.checked()) {
        save_.verdict = outcomes::kBlocked;
        append(std::string(kBlocksGoal));
        a.setValue(0);
        b.setValue(0);
        scores.setValue(0);
    }
    if (!a.checked() && b.checked()) {
        save_.verdict = outcomes::kNotReady;
        append(std::string(kNotReady));
        b.setValue(0);
        // Arms timer7Tick, which announces the score once the play's final line is posted.
        scores.setValue(1);
    }
}

int KeeperDrill::lastLineAnswerMs() const
{
    // Needs at least two lines in the list; the callers have already matched both.
    return msBetween(lineTime(List1.count() - 2), lineTime(List1.count() - 1));
}

void KeeperDrill::recordSave(Play const& current)
{
    record({.kind = kSave,
        .outcome = save_.verdict.value_or(current.unblocked),
        .reactionMs = save_.readyMs,
        .secondMs = save_.blockMs,
        .move = std::string(current.name),
        .namedGoal = save_.namedGoal});
    save_ = {};
}

void KeeperDrill::timer7Tick()
{
    // Every play at a goal ends on a score; the not-ready verdict makes it count
    // whichever goal was shot at.
    std::string const& last = lastLine();
    if (std::ranges::none_of(std::array{kScoresLeft, kScoresCenter, kScoresRight},
            [&last](std::string_view line) { return last == line; }))
        return;
    if (a.checked() && b.checked())
        return;
    // Set by a block without getting ready, and cleared by a good block or a new start. The
    // announcement itself becomes the last line, so the next tick finds no score and does not
    // repeat it.
    if (!scores.checked())
        return;
    append(std::string(kChaserScores));
}

} // namespace keeperdrill
