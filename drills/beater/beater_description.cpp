#include "beater_description.h"

#include "beater_drill.h"

#include <array>

namespace beaterdrill {

namespace {

using namespace outcomes;
using shell::Attempt;
using shell::AttemptKind;
using shell::Outcome;
using shell::SampleSession;

constexpr std::array<Outcome, 2> kHitOutcomes{kHits, kMisses};
constexpr std::array<Outcome, 1> kHitSuccesses{kHits};

// How long before the dodge the follow-up came, or after it.
std::string hitDetail(Attempt const& attempt)
{
    if (!attempt.secondMs)
        return "";
    if (*attempt.secondMs >= 0)
        return std::to_string(*attempt.secondMs) + " ms before the dodge";
    return std::to_string(-*attempt.secondMs) + " ms after the dodge";
}

constexpr std::array<shell::KindDescription, 1> kKinds{{
    {kHit, kHitOutcomes, kHitSuccesses, {.reaction = true, .second = true}, "Hits", "Hit", hitDetail},
}};

constexpr std::array<shell::BestDescription, 2> kBests{{
    {"Fastest hit confirmation", kHit, shell::BestColumn::Reaction},
    {"Most time to spare before the dodge", kHit, shell::BestColumn::Second, true},
}};

Attempt sampleAttempt(AttemptKind kind, SampleSession& session)
{
    Attempt attempt{.kind = kind};
    bool const hits = session.draw.chance(0.55 + 0.35 * session.skill);
    attempt.outcome = hits ? kHits : kMisses;
    attempt.reactionMs = static_cast<int>(session.draw.between(900, 2600) * (1.0 - 0.35 * session.skill));
    attempt.secondMs = hits ? session.draw.between(50, 1200) : -session.draw.between(50, 800);
    return attempt;
}

// The scripted player answers the trainee's hits, so there is nothing to start.
constexpr shell::DrillDescription kDescription{
    .program = "vorlash",
    .position = "beater",
    .scriptedPlayer = "W-Player-Postion",
    .desktopId = "org.practicesuite.vorlash",
    .summary = "Beater practice for a chat-channel team game",
    .help = "Practise beating: hit the crassle at a player and confirm the hit before the player dodges",
    .makeWindow = shell::makeWindowOf<BeaterDrill>,
    .kinds = kKinds,
    .bests = kBests,
    .sample = {.periodMs = 3500, .attempt = sampleAttempt},
    .controls = {.delays = BeaterDrill::kDelays},
};

} // namespace

shell::DrillDescription const& description()
{
    return kDescription;
}

} // namespace beaterdrill
