/*
 * Gathers what the community, channel and trainee views show from a record::Backend into plain
 * structs. The drills passed in decide which kinds of attempt are counted, and kindsOf turns a
 * drill into the list of kinds that the queries take. The channel and trainee readers hold a
 * ReadTransaction across their several queries, while the community reader makes a single query
 * and holds none. A channel's view keeps pointers into the drill descriptions, so these must
 * outlive it.
 */
#include "reading.h"

#include <algorithm>

namespace web {

namespace {

std::vector<shell::AttemptKind> kindsOf(shell::DrillDescription const& drill)
{
    std::vector<shell::AttemptKind> kinds;
    for (shell::KindDescription const& kind : drill.kinds)
        kinds.push_back(kind.kind);
    return kinds;
}

} // namespace

std::vector<Standing> standingsOf(
    record::Backend const& store, record::Place const& place, shell::BestDescription const& best, int limit)
{
    std::vector<Standing> standings;
    for (record::Standing const& each : store.standings(place, best, limit))
        standings.push_back({each.trainee, each.value, each.wallMs});
    return standings;
}

CommunityView readCommunity(
    record::Backend const& store, Community const& now, ReadRange const& range, shell::DrillList drills)
{
    CommunityView view{.now = now};
    for (ChannelNow const& channel : now.channels)
        view.today.push_back({.place = channel.place()});
    std::vector<shell::AttemptKind> kinds;
    for (shell::DrillDescription const* drill : drills)
        for (shell::AttemptKind const kind : kindsOf(*drill))
            kinds.push_back(kind);
    // The view already lists each channel by now, so with no kinds to count or no channels to
    // count in, the record is not asked at all.
    if (kinds.empty() || now.channels.empty())
        return view;
    // One query from the start of the local day that holds nowMs serves all the channels. Figures
    // of a place that is not in view.today match nothing and are dropped, and a channel without
    // figures keeps its entry as it was made above.
    for (record::PlaceFigures const& figures :
        store.figuresSince(record::startOfLocalDay(record::localDayOf(range.nowMs)), kinds))
        for (Today& today : view.today)
            if (today.place == figures.place) {
                today.attempts = static_cast<int>(figures.attempts);
                today.successes = static_cast<int>(figures.successes);
            }
    return view;
}

ChannelView readChannel(
    record::Backend const& store, ChannelNow const& now, ReadRange const& range, shell::DrillList drills)
{
    ChannelView view{.now = now, .sinceMs = record::rangeStart(range.nowMs, range.weeks), .nowMs = range.nowMs};
    record::Choice const place{.place = now.place()};
    // Opened before the first count and held until the return, so that an attempt written
    // meanwhile cannot show in the latest list yet be missing from the counts.
    record::ReadTransaction const reading(store);
    std::vector<shell::AttemptKind> every;
    for (shell::DrillDescription const* drill : drills) {
        DrillView shown{.drill = drill};
        for (shell::AttemptKind const kind : kindsOf(*drill)) {
            shown.attempts += store.countIn(kind, place);
            // Filled before the drill may be skipped below; a skipped drill's kinds add no rows,
            // since they have no attempts here.
            every.push_back(kind);
        }
        // A drill nobody has tried here is left out, unless it is the one the channel runs now,
        // which is shown with its zero.
        if (shown.attempts == 0 && drill->program != now.drill)
            continue;
        // The days follow the drill's first kind alone, though the count above adds up all its
        // kinds.
        if (!drill->kinds.empty())
            shown.days = store.days(drill->kinds.front().kind, view.sinceMs, place);
        for (shell::BestDescription const& best : drill->bests)
            shown.standings.push_back({&best, standingsOf(store, *place.place, best, range.standings)});
        view.drills.push_back(std::move(shown));
    }
    for (record::StoredAttempt const& stored : store.latestIn(every, place, range.latestAttempts))
        view.latest.push_back(rowOf(stored.attempt, drills));
    return view;
}

std::optional<TraineeView> readTrainee(record::Backend const& store, record::Place const& place,
    std::string const& trainee, ReadRange const& range, shell::DrillList drills)
{
    record::ReadTransaction const reading(store);
    std::vector<std::string> const trainees = store.trainees(place);
    // The match goes through sameName, but the reads below use the spelling found in the record,
    // not the one asked for.
    auto const named = std::find_if(
        trainees.begin(), trainees.end(), [&](std::string const& each) { return sameName(each, trainee); });
    if (named == trainees.end())
        return std::nullopt;
    TraineeView view{.place = place,
        .trainee = *named,
        .sinceMs = record::rangeStart(range.nowMs, range.weeks),
        .nowMs = range.nowMs};
    record::Choice const choice{.place = place, .trainee = *named};
    std::vector<record::StoredAttempt> latest;
    for (shell::DrillDescription const* drill : drills) {
        record::DrillReport report = record::reportOf(store, *drill,
            {.nowMs = range.nowMs, .weeks = range.weeks, .latestAttempts = range.latestAttempts}, choice);
        if (report.attempts == 0)
            continue;
        // Copied out before the report is moved into the view. Reports and advice are added in
        // step, so the same index in both belongs to the same drill.
        latest.insert(latest.end(), report.latest.begin(), report.latest.end());
        view.reports.push_back(std::move(report));
        view.advice.push_back(coach::adviceOf(
            *drill, record::recentAttempts(store, coach::coachedKind(*drill), choice, coach::kRecentAttempts)));
    }
    // Each drill brought its own latest attempts, so the lists are merged by id, highest first,
    // and cut again: three drills with 20 each give 60 rows, of which 20 are kept.
    std::sort(latest.begin(), latest.end(), [](auto const& a, auto const& b) { return a.id > b.id; });
    for (std::size_t at = 0; at < latest.size() && at < static_cast<std::size_t>(range.latestAttempts); ++at)
        view.latest.push_back(rowOf(latest[at].attempt, drills));
    return view;
}

} // namespace web
