#include "catch_drill.h"
#include "testing/allocation_counter.h"
#include "testing/random_player.h"

#include <gtest/gtest.h>

namespace catchdrill {
namespace {

using shell::testing::isAnyonesChatLine;

std::string invariants(CatchDrill const& drill, shell::Application& app)
{
    if (std::string failure = shell::testing::sharedInvariants(drill, app.scheduler()); !failure.empty())
        return failure;
    if (drill.streak < 0)
        return "streak is " + std::to_string(drill.streak);
    if ((drill.Command1.caption() == CatchDrill::kStop) != drill.Check2.checked())
        return "the button reads \"" + drill.Command1.caption() + "\" with Check2 at " +
            std::to_string(drill.Check2.value());
    if (drill.gotf.caption() != std::to_string(drill.streak))
        return "gotf shows " + drill.gotf.caption() + " for a streak of " + std::to_string(drill.streak);
    auto const& lines = drill.List1.items();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string const& line = lines[i];
        std::string const& above = lines[i - 1];
        bool const belowCatch = isAnyonesChatLine(above, "::catches::");
        if ((line == "------ NO CATCH ------" || line == "------ CATCHES ------") && !belowCatch)
            return "\"" + line + "\" below \"" + above + "\"";
        if (line == "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------" && above != "------ CATCHES ------")
            return "the catch announced below \"" + above + "\"";
    }
    return {};
}

shell::testing::PlayerSetup setupFor(CatchDrill& drill)
{
    return {.moves = {"::up::", "::down::", "::left::", "::right::", "::backwards::", "::through the goal posts::",
                "::loop the loop::", "::catches::"},
        .input = &drill.Text1,
        .nickname = &drill.Text2,
        .longestWait = 2500};
}

TEST(CatchRandomSessionTest, InvariantsHoldAfterEveryEvent)
{
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        shell::testing::Session session;
        CatchDrill drill(session.app);
        drill.show();
        shell::testing::RandomPlayer player(session, {&drill}, setupFor(drill), seed);
        std::string const failure = player.run(50'000, [&] { return invariants(drill, session.app); });
        ASSERT_EQ(failure, "");
    }
}

// A day at the shortest period with a player who follows, misses and catches: the
// memory in use after the first hour is what it is at the end.
TEST(CatchSoakTest, ADayAtTheShortestPeriodHoldsItsMemory)
{
    shell::testing::Session session;
    CatchDrill drill(session.app);
    drill.show();
    drill.Option1.click();
    std::mt19937 engine(7);
    std::int64_t afterFirstHour = 0;
    int catches = 0;
    constexpr int kMovesPerHour = 3600 * 2;
    for (int move = 1; move <= 24 * kMovesPerHour; ++move) {
        if (drill.Command1.caption() == CatchDrill::kStart)
            drill.Command1.click();
        session.clock.advance(500);
        std::string const& last = drill.lastLine();
        std::string answer = last.size() > 8 ? last.substr(8) : "::up::";
        if (engine() % 10 == 0)
            answer = "::left::";
        shell::testing::enter(drill.Text1, answer);
        if (drill.streak >= 3 && engine() % 4 == 0) {
            shell::testing::enter(drill.Text1, "::catches::");
            catches += drill.lastLine() == "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------";
        }
        ASSERT_LE(drill.List1.count(), shell::kTranscriptLimit);
        if (move == kMovesPerHour)
            afterFirstHour = shell::testing::liveAllocations();
    }
    EXPECT_GT(catches, 1000);
    // The lines' own blocks come and go with their lengths; a leak would grow by
    // thousands over the day.
    EXPECT_NEAR(static_cast<double>(shell::testing::liveAllocations()), static_cast<double>(afterFirstHour), 40.0);
}

} // namespace
} // namespace catchdrill
