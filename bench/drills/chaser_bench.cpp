#include "chaser_drill.h"
#include "drills.h"

namespace bench {

using chaserdrill::ChaserDrill;

namespace {

constexpr std::string_view kShot = "shoots left goal";

} // namespace

BenchDrill chaserBench()
{
    return {
        .program = "pellmark",
        .desktopId = "org.practicesuite.pellmark",
        .make = [](Application& application) { return std::make_unique<ChaserDrill>(application); },
        .shortestMs = 2000,
        .longestMs = 6500,
        .choosePeriod =
            [](PracticeWindow& window, int ms) {
                auto& drill = static_cast<ChaserDrill&>(window);
                (ms == 2000 ? drill.Option1 : drill.Option10).click();
            },
        // Typing a shot starts a keeper cycle of two ticks, which ends with the block.
        .startCountdowns = [](PracticeWindow& window) { shell::testing::enter(window.inputLine(), kShot); },
        // The keeper's block, on the second tick of its cycle, brings the verdict.
        .verdictRound =
            [](PracticeWindow&, VerdictRound& round) {
                round.enter(kShot);
                round.tick();
                round.timedTick("------- NO SCORE - BLOCKED-------");
            },
    };
}

} // namespace bench
