#include "report.h"

namespace record {

using shell::AttemptKind;

std::int64_t rangeStart(std::int64_t nowMs, int weeks)
{
    Day const today = localDayOf(nowMs);
    return startOfLocalDay(std::chrono::sys_days(today) - std::chrono::days(7 * weeks - 1));
}

DrillReport reportOf(Store const& store, shell::DrillDescription const& drill, ReportRange const& range)
{
    DrillReport report;
    std::string_view const program = drill.program;
    report.program = std::string(program);
    if (drill.kinds.empty())
        return report;
    report.attempts = store.count(program);
    report.days = store.days(drill.kinds.front().kind, rangeStart(range.nowMs, range.weeks));
    for (BestKind const& best : drill.bests)
        report.bests.push_back({best, store.extreme(best.kind, best.column, best.highest, best.namedGoalOnly)});
    report.latestSession = store.latestSession(program);
    if (report.latestSession) {
        std::int64_t const id = report.latestSession->id;
        for (shell::KindDescription const& each : drill.kinds) {
            AttemptKind const kind = each.kind;
            report.sessions.push_back({kind, store.sessionFigures(kind, id), store.figuresBefore(kind, id),
                store.medianAttemptsPerSessionBefore(program, kind, id)});
        }
        report.earlierSessions = static_cast<int>(store.sessionsBefore(program, id));
    }
    report.latest = store.latest(program, range.latestAttempts);
    return report;
}

} // namespace record
