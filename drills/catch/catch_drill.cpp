/*
 * Runs the catch drill as a set of control handlers over a shared transcript, List1, and a streak.
 * Timer1 posts the wisket's moves, and the Enter key echoes the trainee's line and judges it
 * against the line above it. Command1's caption and the hidden Check2 together hold whether the
 * wisket is started, so they change together. A catch switches Timer1 off, while the stop button
 * leaves it ticking without moves.
 */
#include "catch_drill.h"
#include "catch_description.h"

#include <array>
#include <limits>
#include <string_view>

namespace catchdrill {

using namespace shell;

namespace {

constexpr std::string_view kWisket = "Wisket";
constexpr std::string_view kCatches = "::catches::";

// The order in which the trainee's answer to a wisket line is judged.
constexpr std::array<std::string_view, 7> kJudgedMoves{
    "::up::",
    "::down::",
    "::left::",
    "::right::",
    "::backwards::",
    "::loop the loop::",
    "::through the goal posts::",
};

} // namespace

CatchDrill::CatchDrill(Application& application)
    : PracticeWindow(application, "Orbhunt", {8670, 4755}, "------ Welcome To Orbhunt Created By Qorvane -------")
{
    usePracticeControls({List1, Text1, Text2, &Check1, Timer2, delayOptions, &Auto});
    Text1.onKeyPress = [this](int code) { text1KeyPress(code); };
    Command1.onClick = [this] { command1Click(); };
    Timer1.onTick = [this] { timer1Tick(); };
    Timer3.onTick = [this] { timer3Tick(); };
    Timer4.onTick = [this] { timer4Tick(); };
}

void CatchDrill::formLoad()
{
    postBanner();
    Option4.setValue(true);
    streak = 0;
}

void CatchDrill::text1KeyPress(int code)
{
    if (code != kEnterKey)
        return;
    // The echo comes first because the judging reads the transcript: the answer must be the last
    // line and the wisket's move the one before it.
    echo(Text1.text());
    Text1.setText({});

    std::string const& last = lastLine();
    std::string const& before = lineBeforeLast();
    for (std::string_view move : kJudgedMoves) {
        if (!isChatLine(before, kWisket, move))
            continue;
        bool const followed = isMove(last, move);
        if (followed) {
            // The counter stops at its largest value rather than overflow.
            if (streak < std::numeric_limits<std::int16_t>::max())
                streak = static_cast<std::int16_t>(streak + 1);
        } else {
            streak = 0;
        }
        // The answer is the last line, so count - 2 is the wisket's line, and the reaction is
        // timed from there. The move kept is the wisket's, even when the trainee typed another.
        record({.kind = kFollow,
            .outcome = followed ? outcomes::kFollowed : outcomes::kMissed,
            .reactionMs = msSince(lineTime(List1.count() - 2)),
            .move = std::string(move)});
    }

    // A catch typed directly below a move has already been judged above as a wrong follow, so it
    // arrives here with a streak of 0 and fails.
    if (!isMove(last, kCatches))
        return;
    record({.kind = kCatch, .outcome = streak < 3 ? outcomes::kNoCatch : outcomes::kCaught, .streak = streak});
    if (streak < 3) {
        append("------ NO CATCH ------");
        return;
    }
    append("------ CATCHES ------");
    // The streak is left as it is, so another catch before the next start succeeds again.
    Timer1.setEnabled(false);
    Command1.setCaption(kStart);
    Check2.setValue(0);
    append("------ !!! THE WISKET HAS BEEN CAUGHT !!! ------");
}

void CatchDrill::command1Click()
{
    if (Command1.caption() == kStart) {
        Timer1.setEnabled(true);
        streak = 0;
        Check2.setValue(1);
        Command1.setCaption(kStop);
    } else {
        Command1.setCaption(kStart);
        Check2.setValue(0);
    }
}

void CatchDrill::timer1Tick()
{
    if (!Check2.checked())
        return;
    // The 7 must match the number of items in List2, which the index picks from.
    moveindex = drawIndex(application().random(), 7);
    postChatLine(kWisket, List2.item(moveindex));
}

void CatchDrill::timer3Tick()
{
    pollDelayOptions(delayOptions, {&Timer1});
}

void CatchDrill::timer4Tick()
{
    gotf.setCaption(std::to_string(streak.get()));
}

} // namespace catchdrill
