#include "bench_drills.h"
#include "chaser_drill.h"

namespace bench {

using chaserdrill::ChaserDrill;

namespace {

constexpr std::string_view kShot = "shoots left goal";

} // namespace

BenchScript chaserBench()
{
    return {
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
