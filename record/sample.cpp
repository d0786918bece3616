#include "sample.h"

#include "report.h"

#include <algorithm>
#include <random>

namespace record {

using shell::Attempt;
using shell::AttemptKind;
using shell::Outcome;

namespace {

class Draw {
public:
    // A number in [0, 1).
    double next() { return static_cast<double>(engine_()) / 4294967296.0; }
    int between(int low, int high) { return low + static_cast<int>(next() * (high - low + 1)); }
    bool chance(double p) { return next() < p; }

private:
    std::mt19937 engine_;
};

char const* const kMoves[] = {
    "::up::", "::down::", "::left::", "::right::", "::backwards::", "::loop the loop::", "::through the goal posts::"};

// One attempt of `kind`; `skill` grows from 0 to 1 over the record, so the chart
// shows progress.
Attempt attemptOf(AttemptKind kind, double skill, Draw& draw, int& streak)
{
    Attempt attempt{.kind = kind};
    double const slow = 1.0 - 0.35 * skill;
    switch (kind) {
    case AttemptKind::Follow: {
        attempt.move = kMoves[draw.between(0, 6)];
        bool const followed = draw.chance(0.7 + 0.25 * skill);
        attempt.outcome = followed ? Outcome::Followed : Outcome::Missed;
        attempt.reactionMs = static_cast<int>(draw.between(450, 1400) * slow);
        streak = followed ? streak + 1 : 0;
        break;
    }
    case AttemptKind::Catch:
        attempt.outcome = streak >= 3 ? Outcome::Caught : Outcome::NoCatch;
        attempt.streak = streak;
        streak = 0;
        break;
    case AttemptKind::Hit: {
        bool const hits = draw.chance(0.55 + 0.35 * skill);
        attempt.outcome = hits ? Outcome::Hits : Outcome::Misses;
        attempt.reactionMs = static_cast<int>(draw.between(900, 2600) * slow);
        attempt.secondMs = hits ? draw.between(50, 1200) : -draw.between(50, 800);
        break;
    }
    case AttemptKind::Attack: {
        double const roll = draw.next();
        attempt.outcome = roll < 0.45 + 0.4 * skill ? Outcome::Scores
            : roll < 0.8                            ? Outcome::Blocked
            : roll < 0.9                            ? Outcome::NoShotTaken
                                                    : Outcome::NoApproach;
        attempt.reactionMs = static_cast<int>(draw.between(1800, 5200) * slow);
        break;
    }
    case AttemptKind::Save: {
        double const roll = draw.next();
        attempt.outcome = roll < 0.12   ? Outcome::Pass
            : roll < 0.5 + 0.35 * skill ? Outcome::Blocked
            : roll < 0.92               ? Outcome::NotReady
                                        : Outcome::ChaserScored;
        if (attempt.outcome != Outcome::Pass) {
            attempt.reactionMs = static_cast<int>(draw.between(500, 1700) * slow);
            attempt.secondMs = static_cast<int>(draw.between(400, 1500) * slow);
            attempt.namedGoal = draw.chance(0.9);
        }
        break;
    }
    }
    return attempt;
}

} // namespace

void fillSample(Store& store, int count, std::int64_t endMs, int days)
{
    Draw draw;
    std::vector<DrillInfo> const& all = drills();
    int const perSession = 40;
    int const sessions = std::max(1, (count + perSession - 1) / perSession);
    Day const lastDay = localDayOf(endMs);
    int made = 0;
    for (int index = 0; index < sessions && made < count; ++index) {
        DrillInfo const& drill = all[static_cast<std::size_t>(index) % all.size()];
        double const skill = static_cast<double>(index) / sessions;
        int const dayBack = days - 1 - static_cast<int>(static_cast<long long>(index) * days / sessions);
        Day const day{std::chrono::sys_days(lastDay) - std::chrono::days(dayBack)};
        // Sessions of a day start in the evening, a few minutes apart.
        std::int64_t wallMs = startOfLocalDay(day) + (18 * 3600 + (index % 24) * 120) * std::int64_t{1000};
        wallMs = std::min(wallMs, endMs - std::int64_t{perSession} * 4000);
        Session const session = store.beginSession(drill.program, wallMs);
        std::vector<Attempt> attempts;
        int streak = 0;
        int const period = drill.program == "orbhunt" ? 2000 : drill.program == "wardhold" ? 3000 : 3500;
        for (int i = 0; i < perSession && made < count; ++i, ++made) {
            AttemptKind kind = drill.kinds.front();
            if (drill.kinds.size() > 1 && streak >= 3 && draw.chance(0.5))
                kind = drill.kinds[1];
            wallMs += draw.between(1500, 4000);
            Attempt attempt = attemptOf(kind, skill, draw, streak);
            attempt.wallMs = wallMs;
            attempt.periodMs = period;
            attempt.nickname = "NickName";
            attempts.push_back(std::move(attempt));
        }
        store.appendAll(session, attempts);
    }
}

} // namespace record
