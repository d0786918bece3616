#include "drills.h"

namespace bench {

// Each drill's description sits beside the others and is compiled only when the
// drill is in the build.
BenchDrill beaterBench();
BenchDrill chaserBench();
BenchDrill keeperBench();
BenchDrill catchBench();

std::vector<BenchDrill> const& benchDrills()
{
    static std::vector<BenchDrill> const drills = [] {
        std::vector<BenchDrill> all;
#ifdef PRACTICE_BENCH_BEATER
        all.push_back(beaterBench());
#endif
#ifdef PRACTICE_BENCH_CHASER
        all.push_back(chaserBench());
#endif
#ifdef PRACTICE_BENCH_KEEPER
        all.push_back(keeperBench());
#endif
#ifdef PRACTICE_BENCH_CATCH
        all.push_back(catchBench());
#endif
        return all;
    }();
    return drills;
}

BenchDrill const* findDrill(std::string_view program)
{
    for (BenchDrill const& drill : benchDrills())
        if (drill.program == program)
            return &drill;
    return nullptr;
}

} // namespace bench
