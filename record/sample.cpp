#include "sample.h"

#include <algorithm>
#include <array>

namespace record {

using shell::Attempt;
using shell::AttemptKind;

namespace {

constexpr std::array<char const*, 12> kNicknames{
    "Kai", "Mira", "Tobin", "Ysolde", "Pell", "Rook", "Aster", "Juno", "Wren", "Odo", "Brisk", "Fenna"};

// "Kai", ..., then "Kai2", ...: as many nicknames as a community asks for.
std::string nicknameOf(int index)
{
    std::string name = kNicknames[static_cast<std::size_t>(index) % kNicknames.size()];
    if (int const round = index / static_cast<int>(kNicknames.size()); round > 0)
        name += std::to_string(round + 1);
    return name;
}

} // namespace

void fillSample(Backend& store, int count, std::int64_t endMs, int days, shell::DrillList drills,
    SampleCommunity community, std::optional<SampleWeakness> const& weakness)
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
        // A host's session is one channel's drill; the channels come in turn, and so
        // do three of its trainees (one of them also training in the next channel),
        // each taking a turn of ten attempts.
        int const channel = community.channels > 0 ? (index / static_cast<int>(drills.size())) % community.channels : 0;
        std::string network;
        std::string channelName;
        if (community.channels > 0) {
            network =
                "irc" + std::to_string(channel % std::max(1, community.networks) + 1) + ".example.org" + community.port;
            channelName = "#team" + std::to_string(channel + 1);
        }
        std::vector<Attempt> attempts;
        for (int i = 0; i < perSession && made < count; ++i, ++made) {
            AttemptKind const kind = sample.nextKind ? sample.nextKind(state) : drill.kinds.front().kind;
            wallMs += draw.between(1500, 4000);
            Attempt attempt = sample.attempt(kind, state);
            attempt.wallMs = wallMs;
            attempt.periodMs = sample.periodMs;
            attempt.nickname = "NickName";
            if (community.trainees > 0)
                attempt.nickname = nicknameOf((channel * 2 + (index / 7 + i / 10) % 3) % community.trainees);
            attempt.network = network;
            attempt.channel = channelName;
            if (weakness && weakness->program == drill.program && attempt.move == weakness->spot &&
                (weakness->trainee.empty() || weakness->trainee == attempt.nickname) && drill.weakSpots.makeLapse &&
                draw.chance(weakness->share))
                drill.weakSpots.makeLapse(attempt, weakness->lapse, state);
            attempts.push_back(std::move(attempt));
        }
        store.appendAll(session, attempts);
    }
}

} // namespace record
