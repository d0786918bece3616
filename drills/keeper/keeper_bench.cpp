#include "bench_drills.h"
#include "keeper_drill.h"

namespace bench {

using keeperdrill::KeeperDrill;

BenchScript keeperBench()
{
    return {
        // Each start runs one play of five lines, one per period.
        .startCountdowns =
            [](PracticeWindow& window) {
                auto& drill = static_cast<KeeperDrill&>(window);
                if (drill.Command1.caption() == KeeperDrill::kStart)
                    drill.Command1.click();
            },
        // The right-goal play, blocked without getting ready: the chaser's final line
        // brings the announcement that the chaser scores.
        .verdictRound =
            [](PracticeWindow& window, VerdictRound& round) {
                auto& drill = static_cast<KeeperDrill&>(window);
                round.random().queue(0.5);
                drill.Command1.click();
                for (int line = 0; line < 4; ++line)
                    round.tick();
                round.enter("blocks right");
                round.timedTick("----- Chaser Scores -----");
            },
    };
}

} // namespace bench
