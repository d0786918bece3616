/*
 * Describes the chaser drill to the suite as constant data, handed out by reference through
 * description(). The tables name the outcomes an attack can have, the goals it can go for and the
 * best time to show. Two functions translate between outcomes and lapses, one in each direction,
 * and must stay in step. Another makes up sample attempts whose results and times improve with the
 * session's skill.
 */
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

// Spelled as ChaserDrill::timer6Tick stores them in an attempt's move, so that recorded attacks
// and these spots carry the same text.
constexpr std::array<std::string_view, 3> kGoals{"left goal", "right goal", "center goal"};

std::string attackDetail(Attempt const& attempt)
{
    return attempt.move;
}

constexpr std::array<shell::KindDescription, 1> kKinds{{
    {kAttack, kAttackOutcomes, kAttackSuccesses, {.reaction = true, .move = true}, "Attacks", "Attack", attackDetail},
}};

// The keeper's block comes of a score declared too late; an attack without an
// approach or a shot is wrong.
shell::Lapse attackLapse(Attempt const& attempt)
{
    if (attempt.kind != kAttack || attempt.outcome == kScores)
        return shell::Lapse::None;
    return attempt.outcome == kBlocked ? shell::Lapse::Slow : shell::Lapse::Wrong;
}

// The inverse of attackLapse: each outcome set here reads back as the lapse asked for. Lapse::None
// leaves the attempt as it was.
void makeAttackLapse(Attempt& attempt, shell::Lapse lapse, SampleSession& session)
{
    if (lapse == shell::Lapse::Slow)
        attempt.outcome = kBlocked;
    else if (lapse == shell::Lapse::Wrong)
        attempt.outcome = session.draw.chance(0.5) ? kNoShotTaken : kNoApproach;
}

constexpr std::array<shell::BestDescription, 1> kBests{{
    {"Fastest scoring attack", kAttack, shell::BestColumn::Reaction},
}};

Attempt sampleAttempt(AttemptKind kind, SampleSession& session)
{
    Attempt attempt{.kind = kind};
    double const roll = session.draw.next();
    // Skill widens the scoring share at the expense of blocks first: a roll of 0.7 is blocked at
    // skill 0.5, where scoring ends at 0.65, but scores at skill 1, where it ends at 0.85.
    attempt.outcome = roll < 0.45 + 0.4 * session.skill ? kScores
        : roll < 0.8                                    ? kBlocked
        : roll < 0.9                                    ? kNoShotTaken
                                                        : kNoApproach;
    attempt.reactionMs = static_cast<int>(session.draw.between(1800, 5200) * (1.0 - 0.35 * session.skill));
    // The bounds are the first and last index of kGoals and must follow its size.
    attempt.move = kGoals[static_cast<std::size_t>(session.draw.between(0, 2))];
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
    .controls = {.reset = "Command1", .timeOption = "Check1", .delays = ChaserDrill::kDelays, .autoPace = "Auto"},
    .weakSpots = {.kind = kAttack,
        .spots = kGoals,
        .singular = "goal",
        .plural = "goals",
        .success = "scored",
        .slowMeans = "blocked by the keeper",
        .wrongMeans = "no approach or no shot",
        .lapseOf = attackLapse,
        .makeLapse = makeAttackLapse},
};

} // namespace

shell::DrillDescription const& description()
{
    return kDescription;
}

} // namespace chaserdrill
