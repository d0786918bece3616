#include "bench_drills.h"
#include "catch_drill.h"

namespace bench {

using catchdrill::CatchDrill;

BenchScript catchBench()
{
    return {
        // The wisket mover keeps its period once started, so one start serves.
        .startCountdowns =
            [](PracticeWindow& window) {
                auto& drill = static_cast<CatchDrill&>(window);
                if (drill.Command1.caption() == CatchDrill::kStart)
                    drill.Command1.click();
            },
        // Three follows of the wisket's moves, then the catch.
        .verdictRound =
            [](PracticeWindow& window, VerdictRound& round) {
                auto& drill = static_cast<CatchDrill&>(window);
                if (drill.Command1.caption() == CatchDrill::kStart)
                    drill.Command1.click();
                std::string_view const wisket = "(Wisket)";
                for (int follows = 0; follows < 3; ++follows) {
                    round.tick();
                    std::string_view move = drill.lastLine();
                    move.remove_prefix(wisket.size());
                    round.enter(move);
                }
                round.timedEnter("::catches::", "------ CATCHES ------");
            },
    };
}

} // namespace bench
