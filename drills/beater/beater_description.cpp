/*
 * Describes the beater drill to the rest of the suite as one constant table: its texts, window
 * factory, attempt kinds, bests, sample generator and weak-spot rules. The functions in the table
 * all work on an Attempt and share one convention for secondMs. On a hit it is the time from the
 * follow-up to the dodge; on a miss it is the time from a wrong line to the dodge, and it stays
 * empty when no such line came. The detail text, the lapse verdict and the made-up samples all
 * depend on that reading, so they must change together.
 */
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

// Spelled as the drill names the parts, since a recorded attempt carries that name in its move.
constexpr std::array<std::string_view, 6> kParts{"arm", "leg", "foot", "head", "back", "hand"};

// The part the crassle was thrown at, and how long before the dodge the follow-up
// came, or the line of a miss that was no follow-up.
std::string hitDetail(Attempt const& attempt)
{
    std::string detail = attempt.move;
    // The comma goes in only after existing text: "arm" with 300 becomes "arm, 300 ms before the
    // dodge", while an empty part gives no leading comma.
    auto const add = [&detail](std::string const& more) { detail += (detail.empty() ? "" : ", ") + more; };
    if (attempt.secondMs && attempt.outcome == kMisses)
        add("a line that was no follow-up " + std::to_string(*attempt.secondMs) + " ms before the dodge");
    else if (attempt.secondMs && *attempt.secondMs >= 0)
        add(std::to_string(*attempt.secondMs) + " ms before the dodge");
    else if (attempt.secondMs)
        add(std::to_string(-*attempt.secondMs) + " ms after the dodge");
    return detail;
}

// A miss is wrong when a line that was no follow-up came before the dodge, and slow
// when none came at all.
shell::Lapse hitLapse(Attempt const& attempt)
{
    if (attempt.kind != kHit || attempt.outcome != kMisses)
        return shell::Lapse::None;
    return attempt.secondMs ? shell::Lapse::Wrong : shell::Lapse::Slow;
}

// The reverse of hitLapse: reshapes an attempt so that hitLapse gives back `lapse`, keeping the
// body part.
void makeHitLapse(Attempt& attempt, shell::Lapse lapse, SampleSession& session)
{
    if (lapse == shell::Lapse::None)
        return;
    attempt.outcome = kMisses;
    attempt.reactionMs.reset();
    // A time left over from a hit would make a Slow miss read as Wrong.
    attempt.secondMs.reset();
    if (lapse == shell::Lapse::Wrong)
        attempt.secondMs = session.draw.between(100, 1500);
}

constexpr std::array<shell::KindDescription, 1> kKinds{{
    {kHit, kHitOutcomes, kHitSuccesses, {.reaction = true, .second = true, .move = true}, "Hits", "Hit", hitDetail},
}};

constexpr std::array<shell::BestDescription, 2> kBests{{
    {"Fastest hit confirmation", kHit, shell::BestColumn::Reaction},
    {"Most time to spare before the dodge", kHit, shell::BestColumn::Second, true},
}};

Attempt sampleAttempt(AttemptKind kind, SampleSession& session)
{
    Attempt attempt{.kind = kind};
    // The chance of a hit grows from 0.55 at skill 0 to 0.9 at skill 1.
    bool const hits = session.draw.chance(0.55 + 0.35 * session.skill);
    attempt.outcome = hits ? kHits : kMisses;
    // The upper bound 5 is the last index of kParts and must follow its size.
    attempt.move = kParts[static_cast<std::size_t>(session.draw.between(0, 5))];
    if (hits) {
        // Skill shortens the reaction by up to 35 percent: a draw of 2000 becomes about 1300 ms at
        // skill 1.
        attempt.reactionMs = static_cast<int>(session.draw.between(900, 2600) * (1.0 - 0.35 * session.skill));
        attempt.secondMs = session.draw.between(50, 1200);
    } else if (session.draw.chance(0.4)) {
        // About four misses in ten get a wrong line; the others keep no time and count as Slow.
        attempt.secondMs = session.draw.between(100, 1500);
    }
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
    .controls = {.delays = BeaterDrill::kDelays, .autoPace = "Auto"},
    .weakSpots = {.kind = kHit,
        .spots = kParts,
        .singular = "body part",
        .plural = "body parts",
        .success = "confirmed",
        .slowMeans = "no line before the dodge",
        .wrongMeans = "a line that was no follow-up hit",
        .lapseOf = hitLapse,
        .makeLapse = makeHitLapse},
};

} // namespace

// The reference is to a constant with static storage, so it stays valid for the whole run.
shell::DrillDescription const& description()
{
    return kDescription;
}

} // namespace beaterdrill
