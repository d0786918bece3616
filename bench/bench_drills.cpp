/*
 * Joins each drill's description with its bench script into one table of BenchDrill entries, built
 * on the first request and kept until the program ends. Lookups by program name search that same
 * table, so the pointers they return stay valid as long as it does.
 */
#include "bench_drills.h"

#include "buttons.h"

#include <algorithm>

namespace bench {

// Each drill's bench script with its description, in the order of drills/list.txt;
// the source is generated from the list.
std::vector<std::pair<shell::DrillDescription const*, BenchScript>> benchScripts();

namespace {

// `make` keeps a reference to `description`, so the object must outlive the returned entry; the
// script's functions are moved in.
BenchDrill benchDrillOf(shell::DrillDescription const& description, BenchScript script)
{
    auto const delays = description.controls.delays;
    // A drill without delay options has no period to measure, which 0 says.
    int shortestMs = 0;
    int longestMs = 0;
    if (!delays.empty()) {
        // minmax needs a non-empty range, hence the check above. Periods of 2000, 500 and 1000
        // give 500 and 2000.
        auto const [shortest, longest] = std::ranges::minmax(delays, {}, &shell::DelayControl::periodMs);
        shortestMs = shortest.periodMs;
        longestMs = longest.periodMs;
    }
    return {
        .program = std::string(description.program),
        .desktopId = std::string(description.desktopId),
        .make = [&description](Application& application) -> std::unique_ptr<shell::Window> {
            return description.makeWindow(application);
        },
        .shortestMs = shortestMs,
        .longestMs = longestMs,
        .choosePeriod =
            [delays](PracticeWindow& window, int ms) {
                // Only an exact period matches, and the first of equal ones wins; any other `ms`
                // leaves the window as it was.
                auto const delay = std::ranges::find(delays, ms, &shell::DelayControl::periodMs);
                if (delay == delays.end())
                    return;
                for (shell::Control* control : window.controls())
                    if (control->name() == delay->name)
                        if (auto* option = dynamic_cast<shell::OptionButton*>(control))
                            option->click();
            },
        .startCountdowns = std::move(script.startCountdowns),
        .verdictRound = std::move(script.verdictRound),
    };
}

} // namespace

std::vector<BenchDrill> const& benchDrills()
{
    static std::vector<BenchDrill> const drills = [] {
        std::vector<BenchDrill> all;
        // The pairs belong to a temporary vector that lasts for the whole loop, so their scripts
        // can be moved from.
        for (auto& [description, script] : benchScripts())
            all.push_back(benchDrillOf(*description, std::move(script)));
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
