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

// The drills in scorebook's order, and the kinds of attempt each makes; the first
// kind is the one the chart follows.
struct DrillInfo {
    std::string_view program;
    std::string_view position;
    std::vector<shell::AttemptKind> kinds;
};
std::vector<DrillInfo> const& drills();
DrillInfo const* drillOf(std::string_view program);

// A personal best a drill keeps.
struct BestKind {
    std::string_view label;
    shell::AttemptKind kind;
    Store::Column column;
    // The highest value is the best (a streak, time to spare) rather than the lowest.
    bool highest = false;
    // Only blocks that named the goal shot at count.
    bool namedGoalOnly = false;
    // "ms", or empty for a count.
    std::string_view unit = "ms";
};
std::vector<BestKind> bestsOf(std::string_view program);

struct Best {
    BestKind kind;
    // Nothing until an attempt sets it.
    std::optional<Store::Extreme> value;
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

DrillReport reportOf(Store const& store, std::string_view program, ReportRange const& range);

} // namespace record
