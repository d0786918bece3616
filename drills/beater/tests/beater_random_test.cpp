#include "beater_description.h"
#include "beater_drill.h"
#include "beater_lines.h"
#include "testing/drill_harness.h"
#include "text.h"

#include <gtest/gtest.h>

#include <random>

namespace beaterdrill {
namespace {

using namespace lines;

using shell::testing::wrap;

enum class Hit { None, Opening, FollowUp };

// What an entered line is by its form and length alone, told apart from the drill's
// own way of taking the player text out and comparing the echo.
Hit hitOf(std::string_view line)
{
    // Counted in characters, not bytes, so "hits crassle at é arm" is 21 long and not 22.
    std::size_t const length = core::characterCount(line);
    auto const endsWithAny = [line](std::initializer_list<std::string_view> suffixes) {
        for (std::string_view suffix : suffixes)
            if (line.ends_with(suffix))
                return true;
        return false;
    };
    // From 22 characters on, the line is an opening hit or nothing; it is not tried as a
    // follow-up.
    if (length >= 22)
        return line.starts_with("hits crassle at ") && endsWithAny({" arm", " leg", "foot", "head", "back", "hand"})
            ? Hit::Opening
            : Hit::None;
    // Nine is the shortest length at which prefix and suffix cannot overlap: "hits " and " arm"
    // make 9, as do "hits" and " foot". In "hits arm", 8 long, both would claim the same space.
    if (length < 9)
        return Hit::None;
    if (line.starts_with("hits ") && endsWithAny({" arm", " leg"}))
        return Hit::FollowUp;
    // The prefix has no space here, so "hits foot" counts, with one space serving both words.
    if (line.starts_with("hits") && endsWithAny({" foot", " head", " back", " hand"}))
        return Hit::FollowUp;
    return Hit::None;
}

// Follows a session event by event and holds every handler of the drill to what the
// window's tables allow: which lines each may post, and below what; the flags and the
// dodge timer as the entered lines leave them.
class BeaterReferee : shell::testing::Referee {
public:
    explicit BeaterReferee(BeaterDrill& drill) : Referee(drill), drill_(drill)
    {
        auto const before = [this](shell::TextBox const& input) {
            return [this, &input](int code) { hit_ = code == shell::kEnterKey ? hitOf(input.text()) : Hit::None; };
        };
        followKeys(drill.Text1, before(drill.Text1), [this](int) { endHit(); });
        followEnter(
            drill.Form2.onEnter, drill.Form2.Text3, [hit = before(drill.Form2.Text3)] { hit(shell::kEnterKey); },
            [this] { endHit(); });
        wrap(
            drill.Check.onClick, [] {}, [this] { pending_ = drill_.Check.checked(); });
        follow(drill.Timer1.onTick, &drill.Timer1, {}, [this] { endDodgeTick(); });
    }

    std::string check() const
    {
        if (!seen().empty())
            return seen();
        if (drill_.Check.checked() != pending_)
            return std::string("the pending-hit flag is ") + (pending_ ? "clear" : "set") +
                " against the lines entered";
        if (drill_.Timer1.enabled() != throwing_)
            return std::string("the dodge timer is ") + (throwing_ ? "off" : "on") + " against the hits thrown";
        if (drill_.Check2.checked() == skipped_)
            return "the skip flag reads " + std::to_string(drill_.Check2.value()) + " after the dodge timer " +
                (skipped_ ? "ticked" : "never ticked");
        if (std::string fault = shell::testing::delayFault(
                drill_, description().controls.delays, {{&drill_.Timer1, "the dodge timer"}});
            !fault.empty())
            return fault;
        if (drill_.lastLine() == kDodge)
            return "a dodge line was left without its verdict";
        return {};
    }

private:
    void endHit()
    {
        switch (hit_) {
        case Hit::Opening:
            pending_ = true;
            throwing_ = true;
            break;
        case Hit::FollowUp:
            pending_ = false;
            break;
        case Hit::None:
            break;
        }
        hit_ = Hit::None;
    }

    // The first tick after load only clears the skip flag; every later one dodges.
    void endDodgeTick()
    {
        if (!skipped_) {
            skipped_ = true;
            if (added() != 0)
                fail("the first tick of the dodge timer posted a line");
            return;
        }
        if (added() != 1)
            fail("a tick of the dodge timer posted " + std::to_string(added()) + " lines");
        throwing_ = false;
    }

    std::string judge(std::string const& line) override
    {
        if (source() == &drill_.Timer1)
            return line == kDodge ? "" : "the dodge timer posted \"" + line + "\"";
        std::string const& above = drill_.lineBeforeLast();
        if (line != kHits && line != kMisses)
            return "\"" + line + "\" appeared with no handler to post it";
        if (above != kDodge)
            return "\"" + line + "\" below \"" + above + "\"";
        if ((line == kMisses) != pending_)
            return "\"" + line + "\" with a hit " + (pending_ ? "pending" : "confirmed");
        return {};
    }

    BeaterDrill& drill_;
    Hit hit_ = Hit::None;
    bool pending_ = false;
    bool throwing_ = false;
    bool skipped_ = false;
};

// A day of throws at the shortest period, every other one confirmed: each dodge gets
// the verdict its throw earned. Lines are pasted, which a player does too, to keep the
// day quick.
shell::testing::DaySoak<BeaterDrill> daySoak()
{
    // One throw a second makes 86,400 in a day, about 43,200 for each verdict, so the counts of
    // 40,000 leave room for chance.
    return {.step = "throw",
        .stepsPerHour = 3600,
        .prepare = [](BeaterDrill& drill) { drill.Option9.click(); },
        .counts = {{"hits", 40'000}, {"misses", 40'000}},
        .play =
            [throwing = 0](BeaterDrill& drill, shell::testing::Session& session, std::mt19937& engine,
                std::vector<int>& counted) mutable {
                shell::testing::pasteLine(drill.Text1, "hits crassle at Bob arm");
                bool const confirmed = engine() % 2 == 0;
                if (confirmed)
                    shell::testing::pasteLine(drill.Text1, "hits Bob arm");
                // The first advance uses up the skipped tick. The second step's throw finds the
                // timer running and sets the flag anew, so the dodge at 2000 ms is judged by that
                // step's own choice.
                session.clock.advance(1000);
                // The first throw of a run waits two periods; from the second on, each
                // period brings one dodge and its verdict.
                if (++throwing == 1)
                    return;
                ASSERT_EQ(drill.lineBeforeLast(), kDodge);
                ASSERT_EQ(drill.lastLine(), confirmed ? kHits : kMisses);
                ++counted[confirmed ? 0 : 1];
            }};
}

// The variable exists for its initialiser, which registers the tests before main runs.
[[maybe_unused]] bool const registered = shell::testing::registerDrillTests<BeaterDrill>({.name = "Beater",
    .player =
        [](BeaterDrill& drill) {
            // The moves sit on both sides of the rules: "hits crassle at B arm" is one character
            // short of an opening hit, and "hits arm" one short of a follow-up. "Dodges Crassle"
            // typed by the player is echoed under the nickname and must not pass for the dodge.
            // The longest wait equals the longest delay, Option8's 6000 ms.
            return shell::testing::PlayerSetup{
                .moves = {"hits crassle at Bob arm", "hits crassle at Bob leg", "hits crassle at Ann foot",
                    "hits crassle at Bobhead", "hits crassle at Bo back", "hits crassle at Zoë hand",
                    "hits crassle at B arm", "hits Bob arm", "hits Bob leg", "hits foot", "hits Ann head",
                    "hits Zoë back", "hits  hand", "hits Alexandrina foot", "hits arm", "Dodges Crassle"},
                .input = &drill.Text1,
                .nickname = &drill.Text2,
                .longestWait = 6000,
                .extraActions = {{"close Form2", [&drill] { drill.Form2.close(); }}},
                .otherInputs = {&drill.Form2.Text3},
                .moreNicknames = {"Bob"}};
        },
    .referee = shell::testing::refereeOf<BeaterReferee, BeaterDrill>,
    .companion = [](BeaterDrill& drill) -> shell::Window* { return &drill.Form2; },
    .soak = daySoak()});

} // namespace
} // namespace beaterdrill
