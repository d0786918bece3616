/*
 * Gathers one drill's figures from a Backend into plain values and works out which places and
 * trainees can be chosen. reportOf is the entry for a drill: with no choice in force it asks the
 * store for ready-made figures, otherwise it hands over to chosenReportOf, which loads the chosen
 * attempts and derives sessions, comparisons and newest ids from them in memory. Both fill the
 * same DrillReport, so a change to what one of its fields means has to be made on both paths.
 * Nothing here writes to the store.
 */
#include "report.h"

#include <algorithm>
#include <functional>

namespace record {

using shell::AttemptKind;

// Today counts as one of the days, hence the 1 taken off: 12 weeks go back 83 days and cover 84.
// The step is in calendar days, not milliseconds, so a clock change within the range does not move
// the start off midnight.
std::int64_t rangeStart(std::int64_t nowMs, int weeks)
{
    Day const today = localDayOf(nowMs);
    return startOfLocalDay(std::chrono::sys_days(today) - std::chrono::days(7 * weeks - 1));
}

namespace {

// An attempt without a reaction time still counts among the attempts and successes; only the
// median leaves it out.
KindFigures figuresOf(AttemptKind kind, std::vector<ChosenAttempt const*> const& attempts)
{
    KindFigures figures{.kind = kind};
    std::vector<int> reactions;
    for (ChosenAttempt const* attempt : attempts) {
        ++figures.attempts;
        figures.successes += attempt->success ? 1 : 0;
        if (attempt->reactionMs)
            reactions.push_back(*attempt->reactionMs);
    }
    figures.medianReactionMs = medianOf(reactions);
    return figures;
}

// The report of a choice, from the chosen attempts of each kind, which the
// choice's index alone holds.
DrillReport chosenReportOf(
    Backend const& store, shell::DrillDescription const& drill, ReportRange const& range, Choice const& choice)
{
    DrillReport report{.program = std::string(drill.program)};
    // Runs parallel to `kinds`: chosen[k] holds the attempts of kinds[k], which the loop over k
    // below relies on.
    std::vector<std::vector<ChosenAttempt>> chosen;
    std::vector<std::int64_t> sessions;
    std::vector<AttemptKind> kinds;
    for (shell::KindDescription const& each : drill.kinds) {
        kinds.push_back(each.kind);
        chosen.push_back(store.chosen(each.kind, choice));
        report.attempts += static_cast<std::int64_t>(chosen.back().size());
        for (ChosenAttempt const& attempt : chosen.back())
            sessions.push_back(attempt.sessionId);
    }

    // front() needs at least one kind; reportOf returns before calling here when the drill has
    // none.
    report.days = store.days(drill.kinds.front().kind, rangeStart(range.nowMs, range.weeks), choice);

    // The record keeps the bests of each trainee in each place, which the standings
    // read too.
    for (BestKind const& best : drill.bests)
        report.bests.push_back({best, store.extreme(best.kind, best.column, best.highest, best.namedGoalOnly, choice)});

    // Session ids 7, 3, 7, 5 become 3, 5, 7: the last is then the latest session, and the rest are
    // in the order that lower_bound needs below.
    std::sort(sessions.begin(), sessions.end());
    sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
    if (!sessions.empty())
        report.latestSession = store.session(sessions.back());
    if (report.latestSession) {
        std::int64_t const id = report.latestSession->id;
        std::vector<std::int64_t> const earlier(sessions.begin(), sessions.end() - 1);
        report.earlierSessions = static_cast<int>(earlier.size());
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            std::vector<ChosenAttempt const*> latest;
            std::vector<ChosenAttempt const*> before;
            // The attempts of the kind in each earlier session, by its place among them.
            std::vector<int> perSession(earlier.size(), 0);
            for (ChosenAttempt const& attempt : chosen[k]) {
                if (attempt.sessionId == id) {
                    latest.push_back(&attempt);
                } else if (attempt.sessionId < id) {
                    before.push_back(&attempt);
                    // The session is certain to be found, since `earlier` was built from these
                    // same attempts. A session without this kind keeps its 0 and so lowers the
                    // median: with earlier sessions 3 and 5 and two attempts in 5, the counts are
                    // 0 and 2.
                    auto const at = std::lower_bound(earlier.begin(), earlier.end(), attempt.sessionId);
                    ++perSession[static_cast<std::size_t>(at - earlier.begin())];
                }
            }
            report.sessions.push_back(
                {kinds[k], figuresOf(kinds[k], latest), figuresOf(kinds[k], before), medianOf(perSession)});
        }
    }
    // The newest of the chosen attempts are known by their ids already.
    std::vector<std::int64_t> newest;
    for (std::vector<ChosenAttempt> const& ofKind : chosen)
        for (ChosenAttempt const& attempt : ofKind)
            newest.push_back(attempt.id);
    // A negative limit becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number; min keeps the sort's middle within the list.
    std::size_t const shown = std::min(newest.size(), static_cast<std::size_t>(std::max(0, range.latestAttempts)));
    // Higher ids count as newer. Only the first `shown` ids end up in order, so the others are cut
    // off next.
    std::partial_sort(
        newest.begin(), newest.begin() + static_cast<std::ptrdiff_t>(shown), newest.end(), std::greater<>());
    newest.resize(shown);
    report.latest = store.attempts(newest);
    return report;
}

// Whether two nicknames name one trainee, as the queries of a choice tell them
// apart (SQLite's NOCASE).
bool sameTrainee(std::string_view a, std::string_view b)
{
    // Folds ASCII letters only, as NOCASE does, so accented letters that differ in case stay
    // different.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::vector<shell::Attempt> recentAttempts(
    Backend const& store, shell::AttemptKind kind, Choice const& choice, int limit)
{
    std::vector<StoredAttempt> const newest = store.latestIn({kind}, choice, limit);
    std::vector<shell::Attempt> attempts;
    attempts.reserve(newest.size());
    // The store gives the newest first, so walking backwards yields oldest first.
    for (auto at = newest.rbegin(); at != newest.rend(); ++at)
        attempts.push_back(at->attempt);
    return attempts;
}

Choices choicesOf(Backend const& store, Choice const& asked)
{
    Choices choices{.places = store.places(), .choice = asked};
    // A reference into the result, so the resets below change the choice that is returned.
    Choice& choice = choices.choice;
    // An unknown place is dropped before the trainees are read, so the trainee asked for is then
    // looked up in the whole record instead of being dropped with it.
    if (choice.place && std::find(choices.places.begin(), choices.places.end(), *choice.place) == choices.places.end())
        choice.place.reset();
    choices.trainees = store.trainees();
    // Counted before the list is narrowed to the chosen place.
    choices.traineesInRecord = static_cast<int>(choices.trainees.size());
    if (choice.place)
        choices.trainees = store.trainees(choice.place);
    if (choice.trainee && std::none_of(choices.trainees.begin(), choices.trainees.end(), [&](std::string const& each) {
            return sameTrainee(each, *choice.trainee);
        }))
        choice.trainee.reset();
    return choices;
}

DrillReport reportOf(
    Backend const& store, shell::DrillDescription const& drill, ReportRange const& range, Choice const& choice)
{
    DrillReport report;
    std::string_view const program = drill.program;
    report.program = std::string(program);
    // A drill without kinds gets a report with its name alone, since front() below needs one.
    if (drill.kinds.empty())
        return report;
    if (!choice.everyAttempt())
        return chosenReportOf(store, drill, range, choice);
    report.attempts = store.count(program);
    report.days = store.days(drill.kinds.front().kind, rangeStart(range.nowMs, range.weeks));
    for (BestKind const& best : drill.bests)
        report.bests.push_back({best, store.extreme(best.kind, best.column, best.highest, best.namedGoalOnly)});
    report.latestSession = store.latestSession(program);
    if (report.latestSession) {
        // Splits the figures at this session: its own attempts on one side, those of sessions
        // before it on the other.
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
