/*
 * Works out the delay that suits a trainee from their attempts, and the single step toward it.
 * paceOf() tallies the attempts per delay option, shortest first, and picks from that table;
 * stepToward() compares the period in play with the pick. Both go through byPeriod(), since a
 * drill may list its options in any order.
 */
#include "pace.h"

#include "weak_spots.h"

#include <algorithm>

namespace coach {

bool DelayFigures::enough() const
{
    return attempts >= kEnoughAttempts;
}

bool DelayFigures::kept() const
{
    // Whole-number arithmetic keeps the boundary exact: 18 of 20 gives 180 >= 180 and is kept, 17
    // of 20 gives 170 and is not.
    return enough() && successes * kKeptOutOf >= attempts * kKeptIn;
}

DelayFigures const* Pace::at(int periodMs) const
{
    auto const found =
        std::ranges::find(delays, periodMs, [](DelayFigures const& each) { return each.delay.periodMs; });
    return found == delays.end() ? nullptr : &*found;
}

std::vector<shell::DelayControl> byPeriod(std::span<shell::DelayControl const> delays)
{
    std::vector<shell::DelayControl> sorted(delays.begin(), delays.end());
    std::ranges::stable_sort(sorted, {}, &shell::DelayControl::periodMs);
    return sorted;
}

Pace paceOf(shell::DrillDescription const& drill, std::span<shell::Attempt const> attempts)
{
    Pace pace;
    shell::AttemptKind const kind = coachedKind(drill);
    shell::KindDescription const* const described = drill.kindOf(kind);
    for (shell::DelayControl const& delay : byPeriod(drill.controls.delays)) {
        DelayFigures figures{.delay = delay};
        for (shell::Attempt const& attempt : attempts)
            if (attempt.kind == kind && attempt.periodMs == delay.periodMs) {
                ++figures.attempts;
                // A kind the drill does not describe yields no successes, so none of its delays
                // can be kept.
                figures.successes += described && described->isSuccess(attempt.outcome);
            }
        pace.delays.push_back(figures);
    }
    auto const kept = std::ranges::find_if(pace.delays, &DelayFigures::kept);
    if (kept != pace.delays.end()) {
        pace.delay = kept->delay;
        pace.kept = true;
        return pace;
    }
    // Searched from the long end, so std::prev on the reverse iterator means one option longer:
    // enough played at 1000 and 1500 with neither kept gives 2000.
    auto const longest = std::ranges::find_if(pace.delays.rbegin(), pace.delays.rend(), &DelayFigures::enough);
    if (longest == pace.delays.rend())
        return pace;
    // The option after the longest played enough at, or that one when it is the last.
    auto const next = longest == pace.delays.rbegin() ? longest : std::prev(longest);
    pace.delay = next->delay;
    return pace;
}

int stepToward(shell::DrillDescription const& drill, Pace const& pace, int currentMs)
{
    std::vector<shell::DelayControl> const options = byPeriod(drill.controls.delays);
    auto const current = std::ranges::find(options, currentMs, &shell::DelayControl::periodMs);
    if (current == options.end())
        return pace.delay ? pace.delay->periodMs : currentMs;
    int const target = pace.delay ? pace.delay->periodMs : currentMs;
    if (target > currentMs && std::next(current) != options.end())
        return std::next(current)->periodMs;
    if (target < currentMs && current != options.begin())
        return std::prev(current)->periodMs;
    // A quicker option with enough attempts was not kept, or it would be the pace itself; only one
    // with too few is worth trying.
    if (target == currentMs && pace.kept && current != options.begin()) {
        DelayFigures const* const quicker = pace.at(std::prev(current)->periodMs);
        if (!quicker || !quicker->enough())
            return std::prev(current)->periodMs;
    }
    return currentMs;
}

} // namespace coach
