#include "chaser_description.h"

#include "chaser_drill.h"

#include <array>

namespace chaserdrill {

namespace {

using namespace outcomes;
using shell::Attempt;
using shell::AttemptKind;
using shell::Outcome;
using shell::SampleSession;

constexpr std::array<Outcome, 4> kAttackOutcomes{kScores, kBlocked, kNoShotTaken, kNoApproach};
constexpr std::array<Outcome, 1> kAttackSuccesses{kScores};

constexpr std::array<shell::KindDescription, 1> kKinds{{
    {kAttack, kAttackOutcomes, kAttackSuccesses, {.reaction = true}, "Attacks", "Attack"},
}};

constexpr std::array<shell::BestDescription, 1> kBests{{
    {"Fastest scoring attack", kAttack, shell::BestColumn::Reaction},
}};

Attempt sampleAttempt(AttemptKind kind, SampleSession& session)
{
    Attempt attempt{.kind = kind};
    double const roll = session.draw.next();
    attempt.outcome = roll < 0.45 + 0.4 * session.skill ? kScores
        : roll < 0.8                                    ? kBlocked
        : roll < 0.9                                    ? kNoShotTaken
                                                        : kNoApproach;
    attempt.reactionMs = static_cast<int>(session.draw.between(1800, 5200) * (1.0 - 0.35 * session.skill));
    return attempt;
}

// The enemy keeper answers the trainee's moves, so there is nothing to start.
constexpr shell::DrillDescription kDescription{
    .program = "pellmark",
    .position = "chaser",
    .scriptedPlayer = "E-Keeper",
    .desktopId = "org.practicesuite.pellmark",
    .summary = "Chaser practice for a chat-channel team game",
    .help = "Practise chasing: approach, shoot and score before the enemy keeper blocks",
    .makeWindow = shell::makeWindowOf<ChaserDrill>,
    .kinds = kKinds,
    .bests = kBests,
    .sample = {.periodMs = 3500, .attempt = sampleAttempt},
    .controls = {.reset = "Command1", .timeOption = "Check1", .delays = ChaserDrill::kDelays},
};

} // namespace

shell::DrillDescription const& description()
{
    return kDescription;
}

} // namespace chaserdrill
