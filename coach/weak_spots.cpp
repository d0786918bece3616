/*
 * Turns a trainee's attempts into figures per spot and ranks the worst of them. coachedKind() says
 * which attempts count, recentOf() cuts them to the latest window, spotsOf() tallies them by move,
 * and weakestOf() sorts the spots that have enough attempts and at least one lapse. Pacer builds
 * on the first two as well, so a change there also moves the pace.
 */
#include "weak_spots.h"

#include <algorithm>

namespace coach {

shell::Lapse SpotFigures::mostly() const
{
    // Without this, no lapses at all would count as a tie and come out as Wrong.
    if (lapses() == 0)
        return shell::Lapse::None;
    return slow > wrong ? shell::Lapse::Slow : shell::Lapse::Wrong;
}

shell::AttemptKind coachedKind(shell::DrillDescription const& drill)
{
    if (!drill.weakSpots.spots.empty())
        return drill.weakSpots.kind;
    return drill.kinds.empty() ? shell::AttemptKind{} : drill.kinds.front().kind;
}

std::vector<shell::Attempt> recentOf(std::span<shell::Attempt const> attempts, shell::AttemptKind kind)
{
    std::vector<shell::Attempt> recent;
    for (auto at = attempts.rbegin(); at != attempts.rend() && std::ssize(recent) < kRecentAttempts; ++at)
        if (at->kind == kind)
            recent.push_back(*at);
    // Collected from the newest back, then turned round: Pacer appends at the end and drops from
    // the front, which must be the oldest.
    std::ranges::reverse(recent);
    return recent;
}

std::optional<double> medianOf(std::vector<int>& values)
{
    if (values.empty())
        return std::nullopt;
    std::ranges::sort(values);
    std::size_t const middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    // Dividing by 2.0 keeps the half: 601 and 602 give 601.5.
    return (values[middle - 1] + values[middle]) / 2.0;
}

std::vector<SpotFigures> spotsOf(shell::DrillDescription const& drill, std::span<shell::Attempt const> attempts)
{
    shell::WeakSpotsDescription const& spots = drill.weakSpots;
    shell::KindDescription const* const kind = drill.kindOf(spots.kind);
    std::vector<SpotFigures> figures;
    if (!kind)
        return figures;
    // A spot with no attempts still gets its row of zeros, so a figure's index matches the spot's
    // place in the drill.
    for (std::string_view spot : spots.spots) {
        SpotFigures each{.spot = std::string(spot)};
        std::vector<int> reactions;
        for (shell::Attempt const& attempt : attempts) {
            if (attempt.kind != spots.kind || attempt.move != spot)
                continue;
            ++each.attempts;
            // A slow attempt may still be a success, as a follow in the nick of time is.
            if (kind->isSuccess(attempt.outcome)) {
                ++each.successes;
                if (attempt.reactionMs)
                    reactions.push_back(*attempt.reactionMs);
            }
            // Counted apart from success, so one attempt can add to both successes and slow, and
            // the two may sum to more than the attempts.
            shell::Lapse const lapse = spots.lapseOf ? spots.lapseOf(attempt) : shell::Lapse::None;
            each.slow += lapse == shell::Lapse::Slow;
            each.wrong += lapse == shell::Lapse::Wrong;
        }
        each.medianReactionMs = medianOf(reactions);
        figures.push_back(std::move(each));
    }
    return figures;
}

std::vector<SpotFigures> weakestOf(std::span<SpotFigures const> spots, int count)
{
    std::vector<SpotFigures> weak;
    for (SpotFigures const& spot : spots)
        if (spot.enough() && spot.lapses() > 0)
            weak.push_back(spot);
    // Shares compared as cross products, so that no rounding decides a tie.
    auto const weaker = [](SpotFigures const& a, SpotFigures const& b) {
        // Each side is multiplied by the other's attempts: 3 lapses in 10 against 5 in 20 compares
        // 60 with 50, so the first is weaker.
        long long const lapsesA = static_cast<long long>(a.lapses()) * b.attempts;
        long long const lapsesB = static_cast<long long>(b.lapses()) * a.attempts;
        if (lapsesA != lapsesB)
            return lapsesA > lapsesB;
        long long const successesA = static_cast<long long>(a.successes) * b.attempts;
        long long const successesB = static_cast<long long>(b.successes) * a.attempts;
        if (successesA != successesB)
            return successesA < successesB;
        // A spot with no median counts as 0 and comes after those that have one.
        return a.medianReactionMs.value_or(0) > b.medianReactionMs.value_or(0);
    };
    // Stable, so that full ties stay in the drill's order.
    std::ranges::stable_sort(weak, weaker);
    if (std::ssize(weak) > count)
        weak.resize(static_cast<std::size_t>(count));
    return weak;
}

} // namespace coach
