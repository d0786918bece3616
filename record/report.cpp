#include "report.h"

namespace record {

using shell::AttemptKind;
using Column = Store::Column;

std::vector<DrillInfo> const& drills()
{
    static std::vector<DrillInfo> const all{
        {"vorlash", "beater", {AttemptKind::Hit}},
        {"pellmark", "chaser", {AttemptKind::Attack}},
        {"wardhold", "keeper", {AttemptKind::Save}},
        {"orbhunt", "catch", {AttemptKind::Follow, AttemptKind::Catch}},
    };
    return all;
}

DrillInfo const* drillOf(std::string_view program)
{
    for (DrillInfo const& drill : drills())
        if (drill.program == program)
            return &drill;
    return nullptr;
}

std::vector<BestKind> bestsOf(std::string_view program)
{
    if (program == "vorlash")
        return {{"Fastest hit confirmation", AttemptKind::Hit, Column::Reaction},
            {"Most time to spare before the dodge", AttemptKind::Hit, Column::Second, true}};
    if (program == "pellmark")
        return {{"Fastest scoring attack", AttemptKind::Attack, Column::Reaction}};
    if (program == "wardhold")
        return {{"Fastest ready", AttemptKind::Save, Column::Reaction},
            {"Fastest block", AttemptKind::Save, Column::Second, false, true}};
    if (program == "orbhunt")
        return {{"Fastest follow", AttemptKind::Follow, Column::Reaction},
            {"Longest catch streak", AttemptKind::Catch, Column::Streak, true, false, ""}};
    return {};
}

std::int64_t rangeStart(std::int64_t nowMs, int weeks)
{
    Day const today = localDayOf(nowMs);
    return startOfLocalDay(std::chrono::sys_days(today) - std::chrono::days(7 * weeks - 1));
}

DrillReport reportOf(Store const& store, std::string_view program, ReportRange const& range)
{
    DrillReport report;
    report.program = std::string(program);
    DrillInfo const* drill = drillOf(program);
    if (!drill)
        return report;
    report.attempts = store.count(program);
    report.days = store.days(drill->kinds.front(), rangeStart(range.nowMs, range.weeks));
    for (BestKind const& best : bestsOf(program))
        report.bests.push_back({best, store.extreme(best.kind, best.column, best.highest, best.namedGoalOnly)});
    report.latestSession = store.latestSession(program);
    if (report.latestSession) {
        std::int64_t const id = report.latestSession->id;
        for (AttemptKind kind : drill->kinds) {
            report.sessions.push_back({kind, store.sessionFigures(kind, id), store.figuresBefore(kind, id),
                store.medianAttemptsPerSessionBefore(program, kind, id)});
        }
        report.earlierSessions = static_cast<int>(store.sessionsBefore(program, id));
    }
    report.latest = store.latest(program, range.latestAttempts);
    return report;
}

} // namespace record
