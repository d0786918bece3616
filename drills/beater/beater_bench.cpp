#include "beater_drill.h"
#include "bench_drills.h"

namespace bench {

using beaterdrill::BeaterDrill;

namespace {

constexpr std::string_view kOpeningHit = "hits crassle at Bob arm";

} // namespace

BenchScript beaterBench()
{
    return {
        // Each opening hit starts the dodge timer, which stops with the dodge.
        .startCountdowns = [](PracticeWindow& window) { shell::testing::enter(window.inputLine(), kOpeningHit); },
        // An opening hit without a follow-up: the dodge brings the miss verdict. The
        // first dodge of a run waits one tick more.
        .verdictRound =
            [](PracticeWindow&, VerdictRound& round) {
                round.enter(kOpeningHit);
                for (int ticks = 0; ticks < 3; ++ticks)
                    if (round.timedTick("----- CRASSLE MISSES PLAYER -----"))
                        return;
            },
    };
}

} // namespace bench
