#include "chaser_description.h"
#include "chaser_drill.h"
#include "chaser_lines.h"
#include "testing/drill_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace chaserdrill {
namespace {

using namespace lines;

using shell::testing::wrap;

struct Move {
    char const* text;
    // The flag of the attack record that it sets: 0 app, 1 st, 2 sc.
    int flag;
    // What the keeper answers when it finds the move last, or null.
    char const* answer;
};

constexpr std::array<Move, 9> kMoves{{
    {"approaches left goal", 0, "(E-Keeper)Moves to left goal"},
    {"approaches right goal", 0, "(E-Keeper)Moves to right goal"},
    {"approaches center goal", 0, "(E-Keeper)Moves to right goal"},
    {"shoots left goal", 1, kBlocks},
    {"shoots right goal", 1, kBlocks},
    {"shoots center goal", 1, kBlocks},
    {"scores left", 2, nullptr},
    {"scores right", 2, nullptr},
    {"scores center", 2, nullptr},
}};

// Follows a session event by event and holds every handler to the window's tables:
// the echo of each entered line, the keeper's two-tick cycle and its answer to the
// line it finds last, and each verdict against an attack record kept apart from the
// drill's flags.
class ChaserReferee : shell::testing::Referee {
public:
    explicit ChaserReferee(ChaserDrill& drill) : Referee(drill, &drill.Check1), drill_(drill)
    {
        followKeys(drill.Text1, {}, [this](int) { cycle_ = true; });
        for (std::function<void()>* companion : {&drill.Form2.onEnter, &drill.Form2.onSend})
            followEnter(*companion, drill.Form2.Text3, {}, [this] { cycle_ = true; });
        // Other keys in the companion's input line leave the keeper alone.
        wrap(
            drill.Form2.Text3.onKeyPress, [](int) {},
            [this](int code) {
                if (code != shell::kEnterKey && drill_.Timer1.enabled() != cycle_)
                    fail("a key in the Script Rom started the keeper");
            });
        wrap(
            drill.Command1.onClick, [] {}, [this] { record_ = {}; });
        for (shell::CheckBox* flag : flags())
            wrap(
                flag->onClick, [] {},
                [this] {
                    flagClicked_ = true;
                    record_ = {drill_.app.checked(), drill_.st.checked(), drill_.sc.checked()};
                });
        follow(
            drill.Timer1.onTick, &drill.Timer1, [this] { lastAtTick_ = drill_.lastLine(); },
            [this] { endKeeperTick(); });
    }

    std::string check()
    {
        flagClicked_ = false;
        if (!seen().empty())
            return seen();
        see(drill_.lastLine());
        if (record_[2] && (record_[0] || record_[1]))
            return "a score with an approach or a shot on record drew no verdict";
        // The score cleaner.
        if (!record_[0] && !record_[1])
            record_[2] = false;
        std::array<bool, 3> const flagsNow{drill_.app.checked(), drill_.st.checked(), drill_.sc.checked()};
        if (flagsNow != record_)
            return "the flags app, st, sc read " + bits(flagsNow) + " against an attack record of " + bits(record_);
        if (drill_.armed != (armed_ ? 1 : 0))
            return "armed is " + std::to_string(drill_.armed) + " in the keeper's " +
                (armed_ ? "answering" : "arming") + " phase";
        if (drill_.Timer1.enabled() != cycle_)
            return std::string("the keeper's timer is ") + (cycle_ ? "off" : "on") + " against the keys pressed";
        if (drill_.armed == 1 && !drill_.Timer1.enabled())
            return "armed is 1 with Timer1 disabled";
        if (std::string fault = shell::testing::delayFault(
                drill_, description().controls.delays, {{&drill_.Timer1, "the keeper's timer"}});
            !fault.empty())
            return fault;
        if (drill_.lastLine() == kBlocks)
            return "the keeper's block was left without its verdict";
        return {};
    }

private:
    static std::string bits(std::array<bool, 3> const& flags)
    {
        return std::string{flags[0] ? '1' : '0', flags[1] ? '1' : '0', flags[2] ? '1' : '0'};
    }
    std::array<shell::CheckBox*, 3> flags() const { return {&drill_.app, &drill_.st, &drill_.sc}; }

    // The move that `line` is under the current nickname, if any.
    Move const* moveOf(std::string const& line) const
    {
        for (Move const& move : kMoves)
            if (line == shell::chatLine(drill_.nickname(), move.text))
                return &move;
        return nullptr;
    }

    // The judge takes note of a move whenever it stands last.
    void see(std::string const& line)
    {
        if (Move const* move = moveOf(line))
            record_[static_cast<std::size_t>(move->flag)] = true;
    }

    // The arming tick posts nothing; the answering tick answers the line that was
    // last when it began, and ends the cycle.
    void endKeeperTick()
    {
        if (!armed_) {
            armed_ = true;
            if (added() != 0)
                fail("the keeper's arming tick posted a line");
            return;
        }
        Move const* move = moveOf(lastAtTick_);
        int const expected = move && move->answer ? 1 : 0;
        if (added() != expected)
            fail("the keeper posted " + std::to_string(added()) + " lines for \"" + lastAtTick_ + "\"");
        armed_ = false;
        cycle_ = false;
    }

    std::string judge(std::string const& line) override
    {
        if (source() == &drill_.Timer1) {
            Move const* move = moveOf(lastAtTick_);
            return armed_ && added() == 1 && move && move->answer && line == move->answer
                ? ""
                : "the keeper answered \"" + line + "\" to \"" + lastAtTick_ + "\"";
        }
        std::string const& above = drill_.lineBeforeLast();
        see(above);
        auto& [app, st, sc] = record_;
        char const* expected = nullptr;
        if (above == kBlocks && !sc)
            expected = kBlocked;
        else if (sc && st && !app)
            expected = kNoApproach;
        else if (sc && !st && app)
            expected = kNoShot;
        else if (sc && st && app)
            expected = kScores;
        if (!expected || line != expected)
            return "\"" + line + "\" below \"" + above + "\" with an attack record of " + bits(record_);
        // Verdicts come of a score line or the keeper's block, unless a flag was just
        // clicked.
        Move const* move = moveOf(above);
        bool const belowCause = expected == kBlocked || (move && move->flag == 2);
        if (!belowCause && !flagClicked_)
            return "\"" + line + "\" below \"" + above + "\"";
        if (expected == kBlocked)
            app = st = false;
        else
            record_ = {};
        return {};
    }

    ChaserDrill& drill_;
    std::string lastAtTick_;
    // app, st, sc.
    std::array<bool, 3> record_{};
    bool cycle_ = false;
    bool armed_ = false;
    bool flagClicked_ = false;
};

shell::testing::PlayerSetup setupFor(ChaserDrill& drill)
{
    std::vector<std::string> moves;
    for (Move const& move : kMoves)
        moves.push_back(move.text);
    moves.push_back("Blocks goal");
    moves.push_back("Moves to left goal");
    return {.moves = moves,
        .input = &drill.Text1,
        .nickname = &drill.Text2,
        .longestWait = 6500,
        .extraActions = {{"close Form2", [&drill] { drill.Form2.close(); }}},
        .otherInputs = {&drill.Form2.Text3},
        .moreNicknames = {"E-Keeper"}};
}

// A day of attacks at the shortest period: each one approaches and shoots, and then
// either scores before the keeper looks or lets the keeper block. Every attack draws
// its verdict. Lines are pasted, which a player does too, to keep the day quick.
shell::testing::DaySoak<ChaserDrill> daySoak()
{
    // An attack takes two keeper cycles of two periods each.
    return {.step = "attack",
        .stepsPerHour = 3600 / 8,
        .prepare = [](ChaserDrill& drill) { drill.Option1.click(); },
        .counts = {{"scores", 4'000}, {"blocks", 4'000}},
        .play =
            [](ChaserDrill& drill, shell::testing::Session& session, std::mt19937& engine, std::vector<int>& counted) {
                shell::testing::pasteLine(drill.Text1, "approaches left goal");
                session.clock.advance(4000);
                ASSERT_EQ(drill.lastLine(), "(E-Keeper)Moves to left goal");
                shell::testing::pasteLine(drill.Text1, "shoots right goal");
                bool const scoring = engine() % 2 == 0;
                if (scoring)
                    shell::testing::pasteLine(drill.Text1, "scores center");
                session.clock.advance(4000);
                ASSERT_EQ(drill.lastLine(), scoring ? kScores : kBlocked);
                ++counted[scoring ? 0 : 1];
            }};
}

[[maybe_unused]] bool const registered = shell::testing::registerDrillTests<ChaserDrill>({.name = "Chaser",
    .player = setupFor,
    .referee = shell::testing::refereeOf<ChaserReferee, ChaserDrill>,
    .companion = [](ChaserDrill& drill) -> shell::Window* { return &drill.Form2; },
    .soak = daySoak()});

} // namespace
} // namespace chaserdrill
