#include "sample.h"

#include <algorithm>

namespace record {

using shell::Attempt;
using shell::AttemptKind;

void fillSample(Store& store, int count, std::int64_t endMs, int days, shell::DrillList drills)
{
    shell::SampleDraw draw;
    int const perSession = 40;
    int const sessions = std::max(1, (count + perSession - 1) / perSession);
    Day const lastDay = localDayOf(endMs);
    int made = 0;
    for (int index = 0; index < sessions && made < count && !drills.empty(); ++index) {
        shell::DrillDescription const& drill = *drills[static_cast<std::size_t>(index) % drills.size()];
        shell::SampleDescription const& sample = drill.sample;
        // The first session starts with no skill, and the last comes close to all of it.
        shell::SampleSession state{.draw = draw, .skill = static_cast<double>(index) / sessions};
        int const dayBack = days - 1 - static_cast<int>(static_cast<long long>(index) * days / sessions);
        Day const day{std::chrono::sys_days(lastDay) - std::chrono::days(dayBack)};
        // Sessions of a day start in the evening, a few minutes apart.
        std::int64_t wallMs = startOfLocalDay(day) + (18 * 3600 + (index % 24) * 120) * std::int64_t{1000};
        wallMs = std::min(wallMs, endMs - std::int64_t{perSession} * 4000);
        Session const session = store.beginSession(drill.program, wallMs);
        std::vector<Attempt> attempts;
        for (int i = 0; i < perSession && made < count; ++i, ++made) {
            AttemptKind const kind = sample.nextKind ? sample.nextKind(state) : drill.kinds.front().kind;
            wallMs += draw.between(1500, 4000);
            Attempt attempt = sample.attempt(kind, state);
            attempt.wallMs = wallMs;
            attempt.periodMs = sample.periodMs;
            attempt.nickname = "NickName";
            attempts.push_back(std::move(attempt));
        }
        store.appendAll(session, attempts);
    }
}

} // namespace record
