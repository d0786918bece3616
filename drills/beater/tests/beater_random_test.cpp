#include "beater_drill.h"
#include "testing/allocation_counter.h"
#include "testing/observe.h"
#include "testing/random_player.h"
#include "text.h"

#include <gtest/gtest.h>

namespace beaterdrill {
namespace {

using shell::testing::wrap;

constexpr char const* kDodge = "(W-Player-Postion)Dodges Crassle";
constexpr char const* kHits = "----- CRASSLE HITS PLAYER -----";
constexpr char const* kMisses = "----- CRASSLE MISSES PLAYER -----";

enum class Hit { None, Opening, FollowUp };

// What an entered line is by its form and length alone, told apart from the drill's
// own way of taking the player text out and comparing the echo.
Hit hitOf(std::string_view line)
{
    std::size_t const length = core::characterCount(line);
    auto const endsWithAny = [line](std::initializer_list<std::string_view> suffixes) {
        for (std::string_view suffix : suffixes)
            if (line.ends_with(suffix))
                return true;
        return false;
    };
    if (length >= 22)
        return line.starts_with("hits crassle at ") && endsWithAny({" arm", " leg", "foot", "head", "back", "hand"})
            ? Hit::Opening
            : Hit::None;
    if (length < 9)
        return Hit::None;
    if (line.starts_with("hits ") && endsWithAny({" arm", " leg"}))
        return Hit::FollowUp;
    if (line.starts_with("hits") && endsWithAny({" foot", " head", " back", " hand"}))
        return Hit::FollowUp;
    return Hit::None;
}

// Follows a session event by event and holds every handler of the drill to what the
// window's tables allow: which lines each may post, and below what; the flags and the
// dodge timer as the entered lines leave them.
class BeaterReferee {
public:
    explicit BeaterReferee(BeaterDrill& drill)
        : drill_(drill), watch_(drill.List1, [this](std::string const& line) { return appended(line); })
    {
        wrap(
            drill.Text1.onKeyPress, [this](int code) { beginKey(code, drill_.Text1); },
            [this](int code) { endKey(code, drill_.Text1); });
        wrap(
            drill.Form2.onEnter, [this] { beginKey(shell::kEnterKey, drill_.Form2.Text3); },
            [this] { endKey(shell::kEnterKey, drill_.Form2.Text3); });
        wrap(
            drill.Check.onClick, [] {}, [this] { pending_ = drill_.Check.checked(); });
        wrap(
            drill.Timer1.onTick,
            [this] {
                source_ = Source::DodgeTimer;
                added_ = 0;
            },
            [this] { endDodgeTick(); });
    }

    std::string check() const
    {
        if (!failure_.empty())
            return failure_;
        if (!watch_.failure().empty())
            return watch_.failure();
        if (std::string failure = shell::testing::sharedInvariants(drill_, drill_.application().scheduler());
            !failure.empty())
            return failure;
        if (drill_.Check.checked() != pending_)
            return std::string("the pending-hit flag is ") + (pending_ ? "clear" : "set") +
                " against the lines entered";
        if (drill_.Timer1.enabled() != throwing_)
            return std::string("the dodge timer is ") + (throwing_ ? "off" : "on") + " against the hits thrown";
        if (drill_.Check2.checked() == skipped_)
            return "the skip flag reads " + std::to_string(drill_.Check2.value()) + " after the dodge timer " +
                (skipped_ ? "ticked" : "never ticked");
        if (drill_.Timer1.enabled()) {
            auto const due = drill_.Timer1.due();
            auto const period = std::chrono::milliseconds(drill_.Timer1.interval());
            auto const now = drill_.application().clock().now();
            if (!due || *due <= now || *due - now > period)
                return "the dodge timer runs without a countdown within its period";
        }
        int selected = 0;
        for (auto const& [option, period] : options()) {
            if (!option->value())
                continue;
            ++selected;
            if (drill_.Timer1.interval() != period)
                return "\"" + option->caption() + "\" gives a period of " + std::to_string(drill_.Timer1.interval());
        }
        if (selected != 1)
            return std::to_string(selected) + " delay options are selected";
        if (drill_.lastLine() == kDodge)
            return "a dodge line was left without its verdict";
        return {};
    }

private:
    enum class Source { Settling, Key, Submit, DodgeTimer };

    std::vector<std::pair<shell::OptionButton*, int>> options() const
    {
        return {{&drill_.Option1, 2500}, {&drill_.Option2, 3000}, {&drill_.Option3, 3500}, {&drill_.Option4, 4000},
            {&drill_.Option5, 4500}, {&drill_.Option6, 5000}, {&drill_.Option7, 5500}, {&drill_.Option8, 6000},
            {&drill_.Option9, 1000}};
    }

    void fail(std::string failure)
    {
        if (failure_.empty())
            failure_ = std::move(failure);
    }

    void beginKey(int code, shell::TextBox& input)
    {
        added_ = 0;
        source_ = Source::Key;
        if (code != shell::kEnterKey)
            return;
        source_ = Source::Submit;
        entered_ = input.text();
        echo_ = shell::chatLine(drill_.nickname(), entered_);
    }

    void endKey(int code, shell::TextBox& input)
    {
        source_ = Source::Settling;
        if (code != shell::kEnterKey)
            return;
        if (added_ != 1)
            fail("\"" + entered_ + "\" was echoed " + std::to_string(added_) + " times");
        if (!input.text().empty())
            fail("the input line holds \"" + input.text() + "\" after its Enter");
        switch (hitOf(entered_)) {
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
    }

    // The first tick after load only clears the skip flag; every later one dodges.
    void endDodgeTick()
    {
        source_ = Source::Settling;
        if (!skipped_) {
            skipped_ = true;
            if (added_ != 0)
                fail("the first tick of the dodge timer posted a line");
            return;
        }
        if (added_ != 1)
            fail("a tick of the dodge timer posted " + std::to_string(added_) + " lines");
        throwing_ = false;
    }

    std::string appended(std::string const& line)
    {
        ++added_;
        std::string const& above = drill_.lineBeforeLast();
        switch (source_) {
        case Source::Key:
            return "a key press posted \"" + line + "\"";
        case Source::Submit:
            return added_ == 1 && line == echo_ ? "" : "\"" + line + "\" posted for the entered \"" + entered_ + "\"";
        case Source::DodgeTimer:
            return line == kDodge ? "" : "the dodge timer posted \"" + line + "\"";
        case Source::Settling:
            break;
        }
        if (line != kHits && line != kMisses)
            return "\"" + line + "\" appeared with no handler to post it";
        if (above != kDodge)
            return "\"" + line + "\" below \"" + above + "\"";
        if ((line == kMisses) != pending_)
            return "\"" + line + "\" with a hit " + (pending_ ? "pending" : "confirmed");
        return {};
    }

    BeaterDrill& drill_;
    shell::testing::TranscriptWatch watch_;
    Source source_ = Source::Settling;
    int added_ = 0;
    std::string entered_;
    std::string echo_;
    bool pending_ = false;
    bool throwing_ = false;
    bool skipped_ = false;
    std::string failure_;
};

shell::testing::PlayerSetup setupFor(BeaterDrill& drill)
{
    return {.moves = {"hits crassle at Bob arm", "hits crassle at Bob leg", "hits crassle at Ann foot",
                "hits crassle at Bobhead", "hits crassle at Bo back", "hits crassle at Zoë hand",
                "hits crassle at B arm", "hits Bob arm", "hits Bob leg", "hits foot", "hits Ann head", "hits Zoë back",
                "hits  hand", "hits Alexandrina foot", "hits arm", "Dodges Crassle"},
        .input = &drill.Text1,
        .nickname = &drill.Text2,
        .longestWait = 6000,
        .extraActions = {{"close Form2", [&drill] { drill.Form2.close(); }}},
        .otherInputs = {&drill.Form2.Text3},
        .moreNicknames = {"Bob"}};
}

class BeaterRandomSessionTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BeaterRandomSessionTest, InvariantsHoldAfterEveryEvent)
{
    shell::testing::Session session;
    BeaterDrill drill(session.app);
    drill.show();
    BeaterReferee referee(drill);
    shell::testing::RandomPlayer player(session, {&drill, &drill.Form2}, setupFor(drill), GetParam());
    std::string const failure = player.run(50'000, [&] { return referee.check(); });
    EXPECT_TRUE(failure.empty()) << failure;
}

// Four sessions of 50,000 events each, run side by side.
INSTANTIATE_TEST_SUITE_P(Seeds, BeaterRandomSessionTest, ::testing::Values(1u, 2u, 3u, 4u));

// A day of throws at the shortest period, every other one confirmed: each dodge gets
// the verdict its throw earned, and the memory in use after the first hour is what it
// is at the end. Lines are pasted, which a player does too, to keep the day quick.
TEST(BeaterSoakTest, ADayAtTheShortestPeriodHoldsItsMemory)
{
    shell::testing::Session session;
    BeaterDrill drill(session.app);
    drill.show();
    drill.Option9.click();
    auto const paste = [&drill](std::string const& line) { shell::testing::pasteLine(drill.Text1, line); };
    std::mt19937 engine(7);
    std::int64_t afterFirstHour = 0;
    int hits = 0;
    int misses = 0;
    constexpr int kThrowsPerHour = 3600;
    for (int throwing = 1; throwing <= 24 * kThrowsPerHour; ++throwing) {
        paste("hits crassle at Bob arm");
        bool const confirmed = engine() % 2 == 0;
        if (confirmed)
            paste("hits Bob arm");
        session.clock.advance(1000);
        // The first throw of a run waits two periods; from the second on, each
        // period brings one dodge and its verdict.
        if (throwing > 1) {
            ASSERT_EQ(drill.lineBeforeLast(), kDodge) << "throw " << throwing;
            ASSERT_EQ(drill.lastLine(), confirmed ? kHits : kMisses) << "throw " << throwing;
            ++(confirmed ? hits : misses);
        }
        ASSERT_LE(drill.List1.count(), shell::kTranscriptLimit);
        if (throwing == kThrowsPerHour)
            afterFirstHour = shell::testing::liveAllocations();
    }
    EXPECT_GT(hits, 40'000);
    EXPECT_GT(misses, 40'000);
    // The lines' own blocks come and go with their lengths; a leak would grow by
    // tens of thousands over the day.
    EXPECT_NEAR(static_cast<double>(shell::testing::liveAllocations()), static_cast<double>(afterFirstHour), 40.0);
}

} // namespace
} // namespace beaterdrill
