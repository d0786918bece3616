#include "reading.h"

#include <algorithm>

namespace web {

namespace {

using record::sqlite::Statement;

constexpr char const* kPlaceIndex = "attempts_in_place";

// A read transaction over a page's queries; a reader never writes, so it only ends.
class Reading {
public:
    explicit Reading(record::Store& store) : store_(store) { store_.connection().exec("BEGIN"); }
    ~Reading()
    {
        try {
            store_.connection().exec("COMMIT");
        } catch (record::sqlite::Error const&) {
        }
    }
    Reading(Reading const&) = delete;
    Reading& operator=(Reading const&) = delete;

private:
    record::Store& store_;
};

// " FROM attempts" through `index` where the record has it: a record of an older
// version, read as it is, has none.
std::string from(record::Store const& store, char const* index)
{
    Statement found = store.connection().prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1");
    found.bind(1, std::string_view(index));
    return found.step() ? std::string(" FROM attempts INDEXED BY ") + index : std::string(" FROM attempts");
}

Statement inPlace(record::Store const& store, std::string const& select, std::string const& rest,
    record::Place const& place, shell::AttemptKind kind)
{
    Statement statement = store.connection().prepare(
        select + from(store, kPlaceIndex) + " WHERE network = ?1 AND channel = ?2 AND kind = ?3" + rest);
    statement.bind(1, std::string_view(place.network)).bind(2, std::string_view(place.channel)).bind(3, kind.name);
    return statement;
}

// The newest attempts of `kinds` in `place`, newest first: the newest of each kind,
// which the place's index yields session by session, then merged.
std::vector<AttemptRow> latestIn(record::Store const& store, record::Place const& place,
    std::vector<shell::AttemptKind> const& kinds, int limit, shell::DrillList drills)
{
    std::vector<std::int64_t> ids;
    for (shell::AttemptKind const kind : kinds) {
        Statement rows = inPlace(store, "SELECT id", " ORDER BY session_id DESC, id DESC LIMIT ?4", place, kind);
        rows.bind(4, limit);
        while (rows.step())
            ids.push_back(rows.integer(0));
    }
    std::sort(ids.begin(), ids.end(), std::greater<>());
    if (ids.size() > static_cast<std::size_t>(limit))
        ids.resize(static_cast<std::size_t>(limit));
    std::vector<AttemptRow> latest;
    for (record::StoredAttempt const& stored : store.attempts(ids))
        latest.push_back(rowOf(stored.attempt, drills));
    return latest;
}

std::vector<shell::AttemptKind> kindsOf(shell::DrillDescription const& drill)
{
    std::vector<shell::AttemptKind> kinds;
    for (shell::KindDescription const& kind : drill.kinds)
        kinds.push_back(kind.kind);
    return kinds;
}

} // namespace

std::vector<Standing> standingsOf(
    record::Store const& store, record::Place const& place, shell::BestDescription const& best, int limit)
{
    std::vector<Standing> standings;
    for (record::Standing const& each : store.standings(place, best, limit))
        standings.push_back({each.trainee, each.value, each.wallMs});
    return standings;
}

CommunityView readCommunity(record::Store& store, Community const& now, ReadRange const& range, shell::DrillList drills)
{
    CommunityView view{.now = now};
    for (ChannelNow const& channel : now.channels)
        view.today.push_back({.place = channel.place()});
    std::vector<shell::AttemptKind> kinds;
    for (shell::DrillDescription const* drill : drills)
        for (shell::AttemptKind const kind : kindsOf(*drill))
            kinds.push_back(kind);
    if (kinds.empty() || now.channels.empty())
        return view;
    Reading const reading(store);
    std::string sql = "SELECT network, channel, count(*), sum(success) FROM attempts WHERE wall_ms >= ?1 AND kind IN (";
    for (std::size_t at = 0; at < kinds.size(); ++at)
        sql += (at > 0 ? ", ?" : "?") + std::to_string(at + 2);
    Statement rows = store.connection().prepare(sql + ") GROUP BY network, channel");
    rows.bind(1, record::startOfLocalDay(record::localDayOf(range.nowMs)));
    for (std::size_t at = 0; at < kinds.size(); ++at)
        rows.bind(static_cast<int>(at + 2), kinds[at].name);
    while (rows.step()) {
        record::Place const place{rows.text(0), rows.text(1)};
        for (Today& today : view.today)
            if (today.place == place) {
                today.attempts = rows.int32(2);
                today.successes = rows.int32(3);
            }
    }
    return view;
}

ChannelView readChannel(record::Store& store, ChannelNow const& now, ReadRange const& range, shell::DrillList drills)
{
    ChannelView view{.now = now, .sinceMs = record::rangeStart(range.nowMs, range.weeks), .nowMs = range.nowMs};
    record::Place const place = now.place();
    Reading const reading(store);
    std::vector<shell::AttemptKind> every;
    for (shell::DrillDescription const* drill : drills) {
        DrillView shown{.drill = drill};
        for (shell::AttemptKind const kind : kindsOf(*drill)) {
            shown.attempts += store.count(place, kind);
            every.push_back(kind);
        }
        if (shown.attempts == 0 && drill->program != now.drill)
            continue;
        if (!drill->kinds.empty())
            shown.days = store.days(drill->kinds.front().kind, view.sinceMs, {.place = place});
        for (shell::BestDescription const& best : drill->bests)
            shown.standings.push_back({&best, standingsOf(store, place, best, range.standings)});
        view.drills.push_back(std::move(shown));
    }
    view.latest = latestIn(store, place, every, range.latestAttempts, drills);
    return view;
}

std::optional<TraineeView> readTrainee(record::Store& store, record::Place const& place, std::string const& trainee,
    ReadRange const& range, shell::DrillList drills)
{
    Reading const reading(store);
    std::vector<std::string> const trainees = store.trainees(place);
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
        latest.insert(latest.end(), report.latest.begin(), report.latest.end());
        view.reports.push_back(std::move(report));
        view.advice.push_back(
            coach::adviceOf(*drill, store.recent(coach::coachedKind(*drill), choice, coach::kRecentAttempts)));
    }
    std::sort(latest.begin(), latest.end(), [](auto const& a, auto const& b) { return a.id > b.id; });
    for (std::size_t at = 0; at < latest.size() && at < static_cast<std::size_t>(range.latestAttempts); ++at)
        view.latest.push_back(rowOf(latest[at].attempt, drills));
    return view;
}

} // namespace web
