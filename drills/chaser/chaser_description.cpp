/*
 * Describes the chaser drill to the suite as constant tables: its kind of attempt with the
 * possible outcomes, its personal best, its delay controls and a generator of sample attempts. The
 * tables feed one description, which description() hands out.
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

// The same four outcomes that ChaserDrill::timer6Tick records; an outcome added there belongs here
// too.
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
    // The tests run in order, so a higher skill takes its share from the blocked attacks first. At
    // skill 0 a roll below 0.45 scores and one below 0.8 is blocked; at skill 1 scoring reaches
    // 0.85, which leaves no room for a block.
    attempt.outcome = roll < 0.45 + 0.4 * session.skill ? kScores
        : roll < 0.8                                    ? kBlocked
        : roll < 0.9                                    ? kNoShotTaken
                                                        : kNoApproach;
    // Full skill shortens the time by 35 percent, so 1800 to 5200 ms becomes 1170 to 3380 ms.
    attempt.reactionMs = static_cast<int>(session.draw.between(1800, 5200) * (1.0 - 0.35 * session.skill));
    return attempt;
}

// Names, captions and periods repeat those of the option buttons and delayOptions in ChaserDrill,
// so a change has to be made in both places.
constexpr std::array<shell::DelayControl, 10> kDelays{{
    {"Option1", "2 sec", 2000},
    {"Option2", "2.5 sec", 2500},
    {"Option3", "3 sec", 3000},
    {"Option4", "3.5 sec", 3500},
    {"Option5", "4 sec", 4000},
    {"Option6", "4.5 sec", 4500},
    {"Option7", "5 sec", 5000},
    {"Option8", "5.5 sec", 5500},
    {"Option9", "6 sec", 6000},
    {"Option10", "6.5 sec", 6500},
}};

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
    .controls = {.reset = "Command1", .timeOption = "Check1", .delays = kDelays},
};

} // namespace

shell::DrillDescription const& description()
{
    return kDescription;
}

} // namespace chaserdrill
