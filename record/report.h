#pragma once

// What scorebook shows of one drill, gathered from the record in one go: the
// figures of each day over the last weeks, the personal bests, the latest session
// beside the player's usual, and the latest attempts. Plain values, so that what to
// show is tested without a window.

#include "store.h"

#include <string>
#include <string_view>
#include <vector>

namespace record {

// A personal best a drill keeps, as its description declares it.
using BestKind = shell::BestDescription;

struct Best {
    BestKind kind;
    // Nothing until an attempt sets it.
    std::optional<Backend::Extreme> value;
};

struct KindComparison {
    shell::AttemptKind kind{};
    KindFigures latest;
    KindFigures usual;
    // The median number of attempts of the kind per earlier session.
    std::optional<double> usualAttemptsPerSession;
};

struct DrillReport {
    std::string program;
    std::int64_t attempts = 0;
    // The days with attempts of the drill's first kind, oldest first.
    std::vector<DayFigures> days;
    std::vector<Best> bests;
    // The latest session; empty when the drill has none.
    std::optional<Session> latestSession;
    int earlierSessions = 0;
    std::vector<KindComparison> sessions;
    // The newest attempts first.
    std::vector<StoredAttempt> latest;
};

struct ReportRange {
    // The days shown end with today's, as `nowMs` falls.
    std::int64_t nowMs = 0;
    int weeks = 12;
    int latestAttempts = 200;
};

// The first millisecond of the oldest day that a range of `weeks` shows.
std::int64_t rangeStart(std::int64_t nowMs, int weeks);

// The report of every attempt, or of those of `choice`: then its sessions are those
// in which the choice has attempts of the drill, and each holds only those.
DrillReport reportOf(
    Backend const& store, shell::DrillDescription const& drill, ReportRange const& range, Choice const& choice = {});

// The latest `limit` attempts of `kind` that `choice` holds, oldest first: what the
// coach reads of a trainee.
std::vector<shell::Attempt> recentAttempts(
    Backend const& store, shell::AttemptKind kind, Choice const& choice, int limit);

// What a record offers to choose from: its places, and its trainees, all of them or
// those of the place chosen; and the choice asked for as the record can show it,
// less a place it does not hold or a trainee with no attempts there.
struct Choices {
    std::vector<Place> places;
    // Every trainee of the record, whichever place is chosen.
    int traineesInRecord = 0;
    std::vector<std::string> trainees;
    Choice choice;

    friend bool operator==(Choices const&, Choices const&) = default;
};
Choices choicesOf(Backend const& store, Choice const& asked);

} // namespace record
