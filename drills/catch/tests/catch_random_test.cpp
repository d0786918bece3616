/*
 * Plays the catch drill with random input and checks it against rules that hold whatever the
 * player does. The harness is given the player's moves and boxes, a referee that words a broken
 * rule, and a day-long soak whose player mostly copies the scripted move and sometimes tries a
 * catch.
 */
#include "catch_drill.h"
#include "testing/drill_harness.h"

#include <gtest/gtest.h>

#include <random>

namespace catchdrill {
namespace {

using shell::testing::isAnyonesChatLine;

// An empty string means that the rules hold; otherwise the text describes the first one found
// broken.
std::string invariants(CatchDrill const& drill)
{
    if (drill.streak < 0)
        return "streak is " + std::to_string(drill.streak);
    if ((drill.Command1.caption() == CatchDrill::kStop) != drill.Check2.checked())
        return "the button reads \"" + drill.Command1.caption() + "\" with Check2 at " +
            std::to_string(drill.Check2.value());
    if (drill.gotf.caption() != std::to_string(drill.streak))
        return "gotf shows " + drill.gotf.caption() + " for a streak of " + std::to_string(drill.streak);
    auto const& lines = drill.List1.items();
    // Starts at the second line, since the top one has nothing above it to be judged by; an empty
    // or one-line list passes.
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

// A day at the shortest period with a player who follows, misses and catches.
shell::testing::DaySoak<CatchDrill> daySoak()
{
    // 7200 steps make an hour because each one advances the clock by 500 ms.
    return {.step = "move",
        .stepsPerHour = 3600 * 2,
        .prepare = [](CatchDrill& drill) { drill.Option1.click(); },
        .counts = {{"catches", 1000}},
        .play =
            [](CatchDrill& drill, shell::testing::Session& session, std::mt19937& engine, std::vector<int>& counted) {
                // A successful catch sets the button back to start, so the drill has to be started
                // again here.
                if (drill.Command1.caption() == CatchDrill::kStart)
                    drill.Command1.click();
                session.clock.advance(500);
                std::string const& last = drill.lastLine();
                // The scripted line opens with the eight characters of "(Wisket)", so
                // "(Wisket)::up::" gives "::up::"; a line of eight characters or fewer is answered
                // with "::up::".
                std::string answer = last.size() > 8 ? last.substr(8) : "::up::";
                if (engine() % 10 == 0)
                    answer = "::left::";
                shell::testing::enter(drill.Text1, answer);
                if (drill.streak >= 3 && engine() % 4 == 0) {
                    shell::testing::enter(drill.Text1, "::catches::");
                    // The comparison adds 1 for a successful catch and 0 for a failed one.
                    counted[0] += drill.lastLine() == "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------";
                }
            }};
}

[[maybe_unused]] bool const registered = shell::testing::registerDrillTests<CatchDrill>({.name = "Catch",
    .player =
        [](CatchDrill& drill) {
            return shell::testing::PlayerSetup{.moves = {"::up::", "::down::", "::left::", "::right::", "::backwards::",
                                                   "::through the goal posts::", "::loop the loop::", "::catches::"},
                .input = &drill.Text1,
                .nickname = &drill.Text2,
                .longestWait = 2500};
        },
    .referee = [](CatchDrill& drill) { return [&drill] { return invariants(drill); }; },
    .soak = daySoak()});

} // namespace
} // namespace catchdrill
