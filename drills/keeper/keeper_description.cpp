/*
 * Describes the keeper drill to the rest of the suite as one constant table, reached through
 * description(). The table names the controls and the plays, says which outcomes count as saved,
 * and carries functions for the parts that need computing. Two of these mirror each other:
 * makeSaveLapse shapes an attempt so that saveLapse reads the same lapse back from it. A change to
 * one therefore needs a look at the other.
 */
#include "keeper_description.h"

#include "keeper_drill.h"

#include <array>

namespace keeperdrill {

namespace {

using namespace outcomes;
using shell::Attempt;
using shell::AttemptKind;
using shell::Outcome;
using shell::SampleSession;

constexpr std::array<Outcome, 4> kSaveOutcomes{kBlocked, kNotReady, kChaserScored, kPass};
// A pass scores no goal, so the keeper kept it as surely as with a block.
constexpr std::array<Outcome, 2> kSaveSuccesses{kBlocked, kPass};

// Parts that are absent leave no stray comma. The move "left goal" with a block after 640 ms at
// the right goal gives "left goal, block 640 ms, named the goal".
std::string saveDetail(Attempt const& attempt)
{
    std::string detail = attempt.move;
    if (attempt.secondMs)
        detail += (detail.empty() ? "block " : ", block ") + std::to_string(*attempt.secondMs) + " ms";
    if (attempt.namedGoal)
        detail +=
            std::string(detail.empty() ? "" : ", ") + (*attempt.namedGoal ? "named the goal" : "named another goal");
    return detail;
}

constexpr std::array<shell::KindDescription, 1> kKinds{{
    {kSave, kSaveOutcomes, kSaveSuccesses, {.reaction = true, .second = true, .move = true, .namedGoal = true}, "Plays",
        "Play", saveDetail},
}};

// The three goals come first and the pass last; sampleAttempt relies on this when it draws an
// index for a goal.
constexpr std::array<std::string_view, 4> kPlays{plays::kLeftGoal, plays::kCenterGoal, plays::kRightGoal, plays::kPass};

// Not getting ready below the approach, or not blocking below the shot, is slow; a
// block of another goal than the one shot at is wrong.
shell::Lapse saveLapse(Attempt const& attempt)
{
    if (attempt.kind != kSave)
        return shell::Lapse::None;
    if (attempt.outcome == kNotReady)
        return shell::Lapse::Slow;
    if (attempt.outcome != kChaserScored)
        return shell::Lapse::None;
    // namedGoal is optional, and an empty one does not equal false. A play without any block is
    // therefore slow, not wrong.
    return attempt.namedGoal == false ? shell::Lapse::Wrong : shell::Lapse::Slow;
}

void makeSaveLapse(Attempt& attempt, shell::Lapse lapse, SampleSession& session)
{
    // The pass play is kept whatever the keeper does.
    if (lapse == shell::Lapse::None || attempt.move == plays::kPass)
        return;
    // A block at the right goal without a ready time is what the drill itself judges as not ready.
    if (lapse == shell::Lapse::Slow) {
        attempt.outcome = kNotReady;
        attempt.reactionMs.reset();
        attempt.namedGoal = true;
        attempt.secondMs = session.draw.between(400, 1500);
    } else {
        // Both the outcome and the wrong goal are needed, since saveLapse looks at namedGoal only
        // after a score.
        attempt.outcome = kChaserScored;
        attempt.namedGoal = false;
        attempt.secondMs = session.draw.between(400, 1500);
    }
}

constexpr std::array<shell::BestDescription, 2> kBests{{
    {"Fastest ready", kSave, shell::BestColumn::Reaction},
    {"Fastest block", kSave, shell::BestColumn::Second, false, true},
}};

Attempt sampleAttempt(AttemptKind kind, SampleSession& session)
{
    Attempt attempt{.kind = kind};
    // Skill shortens the times: at skill 1 the factor is 0.65, so a drawn 1000 ms becomes 650 ms.
    double const slow = 1.0 - 0.35 * session.skill;
    double const roll = session.draw.next();
    // Skill widens the share of blocks at the cost of "not ready". A roll of 0.6 is not ready at
    // skill 0, where blocks end at 0.5, but blocked at skill 1, where they end at 0.85.
    attempt.outcome = roll < 0.12           ? kPass
        : roll < 0.5 + 0.35 * session.skill ? kBlocked
        : roll < 0.92                       ? kNotReady
                                            : kChaserScored;
    attempt.move =
        attempt.outcome == kPass ? plays::kPass : kPlays[static_cast<std::size_t>(session.draw.between(0, 2))];
    // A pass has no goal to defend, so its times and its named goal stay empty.
    if (attempt.outcome != kPass) {
        attempt.reactionMs = static_cast<int>(session.draw.between(500, 1700) * slow);
        attempt.secondMs = static_cast<int>(session.draw.between(400, 1500) * slow);
        attempt.namedGoal = session.draw.chance(0.9);
    }
    return attempt;
}

// Captions and delays are taken from KeeperDrill, so they cannot drift from the window; the
// control names are repeated as text and have to be kept in step by hand.
constexpr shell::DrillDescription kDescription{
    .program = "wardhold",
    .position = "keeper",
    .scriptedPlayer = "E-Chaser",
    .desktopId = "org.practicesuite.wardhold",
    .summary = "Keeper practice for a chat-channel team game",
    .help = "Practise keeping: get ready and block the right goal against four scripted plays",
    .makeWindow = shell::makeWindowOf<KeeperDrill>,
    .kinds = kKinds,
    .bests = kBests,
    .sample = {.periodMs = 3000, .attempt = sampleAttempt},
    .controls = {.startStop = "Command1",
        .startCaption = KeeperDrill::kStart,
        .stopCaption = KeeperDrill::kStop,
        .timeOption = "Check1",
        .delays = KeeperDrill::kDelays,
        .autoPace = "Auto"},
    .weakSpots = {.kind = kSave,
        .spots = kPlays,
        .singular = "play",
        .plural = "plays",
        .success = "saved",
        .slowMeans = "not ready, or no block right below the shot",
        .wrongMeans = "blocked the wrong goal",
        .lapseOf = saveLapse,
        .makeLapse = makeSaveLapse},
};

} // namespace

shell::DrillDescription const& description()
{
    return kDescription;
}

} // namespace keeperdrill
