/*
 * Checks the keeper drill under random input by keeping a separate model of it. KeeperReferee
 * hooks the button, the play timers and the flags, follows the running play and its step, and
 * judges posted lines against that model; check() then compares the drill's state with it. Both
 * sides must see the same events in the same order, above all the same random draws, one per
 * start. daySoak() plays a simulated day with a scripted keeper, and the registration at the end
 * hands both to the shared drill tests.
 */
#include "keeper_description.h"
#include "keeper_drill.h"
#include "keeper_lines.h"
#include "testing/drill_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

namespace keeperdrill {
namespace {

using namespace lines;

using shell::testing::wrap;

// The lines of each play, indexed by `play` and then by step.
constexpr std::array<std::array<char const*, 5>, 4> kPlayLines{{
    {"(E-Chaser)Reaches", "(E-Chaser)Grabs", "(E-Chaser)Approaches left goal", "(E-Chaser)Shoots left goal",
        "(E-Chaser)Scores Left"},
    {"(E-Chaser)Reaches", "(E-Chaser)Grabs", "(E-Chaser)Approaches center goal", "(E-Chaser)Shoots center goal",
        "(E-Chaser)Scores center"},
    {"(E-Chaser)Reaches", "(E-Chaser)Grabs", "(E-Chaser)Approaches right goal", "(E-Chaser)Shoots right goal",
        "(E-Chaser)Scores right"},
    {"(E-Chaser)Reaches", "(E-Chaser)Grabs", "(E-Chaser)Approaches left goal", "(E-Chaser)Fake Shoots left goal",
        "(E-Chaser)Passes to chaser2"},
}};

// Follows a session event by event and holds every handler to the window's tables:
// the echo, the start and stop, each play's lines in order from its own timer, and
// each verdict against ready and block flags kept apart from the drill's.
class KeeperReferee : shell::testing::Referee {
public:
    // The referee must be attached before the first start, since a start that it misses would
    // leave its draws one behind the drill's.
    explicit KeeperReferee(KeeperDrill& drill) : Referee(drill, &drill.Check1), drill_(drill)
    {
        followKeys(drill.Text1);
        // The caption is read before the handler runs, because the click itself changes it: kStart
        // at that moment means that this click starts a play.
        follow(
            drill.Command1.onClick, &drill.Command1,
            [this] { starting_ = drill_.Command1.caption() == KeeperDrill::kStart; }, [this] { endButton(); });
        for (shell::CheckBox* flag : {&drill.a, &drill.b, &drill.scores})
            wrap(
                flag->onClick, [] {},
                [this] {
                    // A player may set a flag by hand, which no typed line can explain, so the
                    // model takes over the drill's values as they stand after the click.
                    flagClicked_ = true;
                    ready_ = drill_.a.checked();
                    blocked_ = drill_.b.checked();
                    scores_ = drill_.scores.checked();
                });
        // ticking_ is set before the handler runs, so that judge() knows which timer posted the
        // line.
        for (std::size_t index = 0; index < timers().size(); ++index)
            follow(
                timers()[index]->onTick, timers()[index], [this, index] { ticking_ = index; },
                [this] { endPlayTick(); });
    }

    std::string check()
    {
        // A flag clicked by hand excuses a verdict without a block only until the next check.
        flagClicked_ = false;
        if (!seen().empty())
            return seen();
        // A ready draws no verdict that would bring it to judge(), so it is picked up here from
        // the last two lines.
        see(drill_.lastLine(), drill_.lineBeforeLast());
        // judge() clears blocked_ with each verdict it accepts, so a block still pending here was
        // not answered.
        if (blocked_)
            return "a block drew no verdict";
        if (drill_.b.checked())
            return "the block flag outlived the block judge";
        if (drill_.a.checked() != ready_ || drill_.scores.checked() != scores_)
            return "the flags a, scores read " + std::to_string(drill_.a.value()) +
                std::to_string(drill_.scores.value()) + " against the moves seen";
        if (drill_.Check2.checked() != running_ || (drill_.Command1.caption() == KeeperDrill::kStop) != running_)
            return "the button reads \"" + drill_.Command1.caption() + "\" with Check2 at " +
                std::to_string(drill_.Check2.value()) + " and the chaser " + (running_ ? "running" : "idle");
        std::array<shell::Int16 const*, 4> const steps{
            &drill_.leftstep, &drill_.centerstep, &drill_.rightstep, &drill_.passstep};
        for (std::size_t index = 0; index < timers().size(); ++index) {
            // At most one timer may be enabled, the one of the running play; the others must be
            // off with a step count of 0.
            bool const runs = running_ && index == play_;
            core::Timer const& timer = *timers()[index];
            if (timer.enabled() != runs)
                return timer.name() + " is " + (timer.enabled() ? "enabled" : "disabled") + " with play " +
                    std::to_string(play_) + (running_ ? " running" : " done");
            int const step = *steps[index];
            if (step != (runs ? step_ : 0))
                return "the step counter of " + timer.name() + " reads " + std::to_string(step);
        }
        // `play` is compared only during a play, as the value left behind by a finished one does
        // not matter here.
        if (running_ && drill_.play != static_cast<int>(play_))
            return "play reads " + std::to_string(drill_.play) + " while play " + std::to_string(play_) + " runs";
        std::vector<shell::testing::NamedTimer> named;
        for (core::Timer const* timer : timers())
            named.push_back({timer, timer->name()});
        return shell::testing::delayFault(drill_, description().controls.delays, named);
    }

private:
    // Ordered like the play numbers 0 to 3 and the rows of kPlayLines, so that one index serves
    // the timer, its lines and its step counter.
    std::array<core::Timer*, 4> timers() const
    {
        return {&drill_.leftgoal, &drill_.centergoal, &drill_.rightgoal, &drill_.pass};
    }

    // Compares the whole chat line under the current nickname, so that even a trailing blank makes
    // it no move.
    bool isMove(std::string const& line, char const* move) const
    {
        return line == shell::chatLine(drill_.nickname(), move);
    }

    // The ready and block watchers take note of a move that stands last, directly
    // below the chaser line it answers.
    void see(std::string const& last, std::string const& before)
    {
        // Row 3, the pass, needs no test of its own, because its approach line equals that of row
        // 0.
        if (isMove(last, "gets ready") &&
            (before == kPlayLines[0][2] || before == kPlayLines[1][2] || before == kPlayLines[2][2]))
            ready_ = true;
        // Stops before row 3, since no block answers the fake shot. For play 1, "blocks center"
        // counts only below "(E-Chaser)Shoots center goal".
        for (std::size_t play = 0; play < 3; ++play) {
            static constexpr std::array<char const*, 3> kBlocks{"blocks left", "blocks center", "blocks right"};
            if (isMove(last, kBlocks[play]) && before == kPlayLines[play][3])
                blocked_ = true;
        }
    }

    // A start draws the next play from the suite's fixed sequence and posts nothing;
    // a stop posts its line.
    void endButton()
    {
        if (added() != (starting_ ? 0 : 1))
            fail(
                std::string("the ") + (starting_ ? "start" : "stop") + " posted " + std::to_string(added()) + " lines");
        running_ = starting_;
        step_ = 0;
        if (!starting_)
            return;
        // One draw per start keeps draws_ in step with the session's random source; a stop has
        // returned above without drawing.
        play_ = static_cast<std::size_t>(core::drawIndex(draws_, 4));
        // A start drops a pending score but keeps a ready from an earlier play.
        scores_ = false;
    }

    void endPlayTick()
    {
        // A tick of a timer that is not playing passes as long as it posts nothing.
        if (!running_ || ticking_ != play_) {
            if (added() != 0)
                fail(timers()[ticking_]->name() + " posted a line while it does not play");
            return;
        }
        if (added() != 1)
            fail(timers()[ticking_]->name() + " posted " + std::to_string(added()) + " lines in a tick");
        // The step rises only after the line was judged, so judge() sees 0 for "Reaches" and 4 for
        // the final line. The fifth tick ends the play and resets the count.
        if (++step_ == 5) {
            running_ = false;
            step_ = 0;
        }
    }

    std::string judge(std::string const& line) override
    {
        // The button may post only on a stop, and then kStopped as its single line.
        if (source() == &drill_.Command1)
            return !starting_ && added() == 1 && line == kStopped ? "" : "the button posted \"" + line + "\"";
        // A timer's line must be the next one in the running play's row and the first of its tick.
        if (source())
            return running_ && ticking_ == play_ && added() == 1 &&
                    line == kPlayLines[play_][static_cast<std::size_t>(step_)]
                ? ""
                : timers()[ticking_]->name() + " posted \"" + line + "\" at step " + std::to_string(step_);
        // With no source, only a verdict or a score is accepted. The new line is already at count
        // - 1, so the line it answers is at count - 2 and the one before that at count - 3.
        int const count = drill_.List1.count();
        std::string const& above = drill_.List1.item(count - 2);
        std::string const& twoAbove = drill_.List1.item(count - 3);
        // The move above must be noted first, so that blocked_ already holds when its verdict is
        // compared below.
        see(above, twoAbove);
        if (line == kBlocksGoal || line == kNotReady) {
            // Without a block, `expected` is null and neither verdict matches; with one, the ready
            // flag picks between them.
            char const* const expected = !blocked_ ? nullptr : ready_ ? kBlocksGoal : kNotReady;
            if (line != (expected ? expected : ""))
                return "\"" + line + "\" with the flags a, b at " + std::to_string(ready_) + std::to_string(blocked_);
            // Without a flag just clicked, a verdict stands below the block it judges.
            bool const belowBlock = std::ranges::any_of(std::array<std::size_t, 3>{0, 1, 2}, [&](std::size_t play) {
                static constexpr std::array<char const*, 3> kBlocks{"blocks left", "blocks center", "blocks right"};
                return isMove(above, kBlocks[play]) && twoAbove == kPlayLines[play][3];
            });
            if (!belowBlock && !flagClicked_)
                return "\"" + line + "\" below \"" + above + "\"";
            // The verdict uses up the block. A kept goal also clears the ready and a pending
            // score, while a block without a ready leaves a score pending for the final line.
            blocked_ = false;
            if (line == kBlocksGoal)
                ready_ = scores_ = false;
            else
                scores_ = true;
            return {};
        }
        if (line == kChaserScores) {
            // Row 3 is left out, because a pass ends without a score.
            bool const belowScore = above == kPlayLines[0][4] || above == kPlayLines[1][4] || above == kPlayLines[2][4];
            if (!belowScore || !scores_ || (ready_ && blocked_))
                return "\"" + line + "\" below \"" + above + "\" with scores at " + std::to_string(scores_);
            return {};
        }
        return "\"" + line + "\" appeared with no handler to post it";
    }

    // Held by reference, so the drill must outlive the referee.
    KeeperDrill& drill_;
    // The same sequence as the session's random source, which the test leaves unqueued.
    core::MersenneRandom draws_;
    // starting_ and ticking_ describe the event being handled and are set before its handler runs;
    // the fields from running_ to scores_ are the model that lasts from one event to the next.
    bool starting_ = false;
    std::size_t ticking_ = 0;
    bool running_ = false;
    std::size_t play_ = 0;
    int step_ = 0;
    bool ready_ = false;
    bool blocked_ = false;
    bool scores_ = false;
    bool flagClicked_ = false;
};

// A day of plays at the fastest speed, with a keeper who gets ready and blocks in
// most of them: every block draws its verdict. Lines are pasted, which a player does
// too, to keep the day quick.
shell::testing::DaySoak<KeeperDrill> daySoak()
{
    // A play takes five periods of 1500 ms.
    return {.step = "play",
        .stepsPerHour = 3600 * 2 / 15,
        .prepare = [](KeeperDrill& drill) { drill.Option1.click(); },
        .counts = {{"blocks", 4'000}, {"not ready", 1'000}},
        // A keeper who got ready stays ready until a block is judged, as after a pass.
        .play =
            [readyOnRecord = false](KeeperDrill& drill, shell::testing::Session& session, std::mt19937& engine,
                std::vector<int>& counted) mutable {
                auto const paste = [&drill](std::string const& line) { shell::testing::pasteLine(drill.Text1, line); };
                drill.Command1.click();
                // Drawn once per play: the keeper means to get ready in about three plays of four.
                bool const ready = engine() % 4 != 0;
                for (int line = 0; line < 5; ++line) {
                    session.clock.advance(1500);
                    // A copy, because the lines pasted below change what lastLine() returns.
                    std::string const last = drill.lastLine();
                    if (ready && last.starts_with("(E-Chaser)Approaches")) {
                        paste("gets ready");
                        readyOnRecord = true;
                    }
                    if (last == "(E-Chaser)Shoots left goal")
                        paste("blocks left");
                    else if (last == "(E-Chaser)Shoots center goal")
                        paste("blocks center");
                    else if (last == "(E-Chaser)Shoots right goal")
                        paste("blocks right");
                    // The fake shot begins with "(E-Chaser)Fake", so a pass is not counted here
                    // and leaves the ready on record.
                    if (last.starts_with("(E-Chaser)Shoots")) {
                        ASSERT_EQ(drill.lastLine(), readyOnRecord ? kBlocksGoal : kNotReady);
                        // Index 0 counts the blocks and index 1 the "not ready" verdicts, in the
                        // order of `counts` above.
                        ++counted[readyOnRecord ? 0 : 1];
                        readyOnRecord = false;
                    }
                }
                // The five periods have ended the play, so the click of the next round starts one
                // and does not stop it.
                ASSERT_EQ(drill.Command1.caption(), KeeperDrill::kStart);
            }};
}

// Initialising this constant is what registers the tests; its value is not read.
[[maybe_unused]] bool const registered = shell::testing::registerDrillTests<KeeperDrill>({.name = "Keeper",
    .player =
        [](KeeperDrill& drill) {
            // Under the nickname E-Chaser, the chaser phrases among the moves read as real chaser
            // lines, so a typed "Shoots right goal" can set up a block with no play running.
            return shell::testing::PlayerSetup{
                .moves = {"gets ready", "blocks left", "blocks right", "blocks center", "Approaches right goal",
                    "Shoots right goal", "Scores right", "Scores Left"},
                .input = &drill.Text1,
                .nickname = &drill.Text2,
                .longestWait = 4000,
                .moreNicknames = {"E-Chaser"}};
        },
    .referee = shell::testing::refereeOf<KeeperReferee, KeeperDrill>,
    .soak = daySoak()});

} // namespace
} // namespace keeperdrill
