/*
 * Gathers into one constant, kDescription, the tables and functions by which attempts at the catch
 * drill are named, sampled and graded. Sample sessions are a small model of the drill: sampleKind
 * reads session.streak to pick the next kind, and sampleAttempt then fills in the attempt and
 * moves the streak on. followLapse grades a follow, and makeFollowLapse rewrites one so that
 * followLapse would give the lapse asked for, so a change to the limits of one needs the same
 * change in the other.
 */
#include "catch_description.h"

#include "catch_drill.h"

#include <array>

namespace catchdrill {

namespace {

using namespace outcomes;
using shell::Attempt;
using shell::AttemptKind;
using shell::Outcome;
using shell::SampleSession;

constexpr std::array<Outcome, 2> kFollowOutcomes{kFollowed, kMissed};
constexpr std::array<Outcome, 1> kFollowSuccesses{kFollowed};
constexpr std::array<Outcome, 2> kCatchOutcomes{kCaught, kNoCatch};
constexpr std::array<Outcome, 1> kCatchSuccesses{kCaught};

std::string followDetail(Attempt const& attempt)
{
    return attempt.move;
}

std::string catchDetail(Attempt const& attempt)
{
    // The test is for presence, not value: a recorded streak of 0 reads "streak 0", and an attempt
    // without one gives an empty text.
    return attempt.streak ? "streak " + std::to_string(*attempt.streak) : "";
}

constexpr std::array<shell::KindDescription, 2> kKinds{{
    {kFollow, kFollowOutcomes, kFollowSuccesses, {.reaction = true, .move = true}, "Follows", "Follow", followDetail},
    {kCatch, kCatchOutcomes, kCatchSuccesses, {.streak = true}, "Catches", "Catch", catchDetail},
}};

constexpr std::array<shell::BestDescription, 2> kBests{{
    {"Fastest follow", kFollow, shell::BestColumn::Reaction},
    {"Longest catch streak", kCatch, shell::BestColumn::Streak, true, false, ""},
}};

// The order differs from that of the drill's List2, which has the goal posts before the loop, so
// an index here is no moveindex; moves are matched by their text.
constexpr std::array<std::string_view, 7> kMoves{
    "::up::", "::down::", "::left::", "::right::", "::backwards::", "::loop the loop::", "::through the goal posts::"};

// A follow is wrong when it repeats another move, and slow when it comes in the last
// quarter of the wisket's period, close to the next move that would judge it.
shell::Lapse followLapse(Attempt const& attempt)
{
    if (attempt.kind != kFollow)
        return shell::Lapse::None;
    // Comes before the timing test, so a late answer with another move counts as wrong, not slow.
    if (attempt.outcome == kMissed)
        return shell::Lapse::Wrong;
    // Whole numbers keep the limit exact: with a period of 2000 ms, 1500 gives 6000 > 6000 and is
    // not slow, while 1501 is.
    if (attempt.reactionMs && attempt.periodMs > 0 && *attempt.reactionMs * 4 > attempt.periodMs * 3)
        return shell::Lapse::Slow;
    return shell::Lapse::None;
}

void makeFollowLapse(Attempt& attempt, shell::Lapse lapse, SampleSession& session)
{
    if (lapse == shell::Lapse::Wrong) {
        attempt.outcome = kMissed;
        session.streak = 0;
    } else if (lapse == shell::Lapse::Slow) {
        // sampleAttempt set the streak to 0 for the miss; now that it becomes a follow, it is the
        // first of a new run.
        if (attempt.outcome == kMissed)
            session.streak = 1;
        attempt.outcome = kFollowed;
        // Lands past three quarters but short of the whole period: at 2000 ms, 76 percent is 1520
        // and 99 percent is 1980.
        attempt.reactionMs = attempt.periodMs * session.draw.between(76, 99) / 100;
    }
}

// After three follows in a row, half the attempts are catches.
AttemptKind sampleKind(SampleSession& session)
{
    return session.streak >= 3 && session.draw.chance(0.5) ? kCatch : kFollow;
}

Attempt sampleAttempt(AttemptKind kind, SampleSession& session)
{
    Attempt attempt{.kind = kind};
    if (kind == kFollow) {
        attempt.move = kMoves[static_cast<std::size_t>(session.draw.between(0, 6))];
        bool const followed = session.draw.chance(0.7 + 0.25 * session.skill);
        attempt.outcome = followed ? kFollowed : kMissed;
        // Skill shortens the reaction: a draw of 1000 stays 1000 at skill 0 and becomes 650 at
        // skill 1.
        attempt.reactionMs = static_cast<int>(session.draw.between(450, 1400) * (1.0 - 0.35 * session.skill));
        session.streak = followed ? session.streak + 1 : 0;
    } else {
        attempt.outcome = session.streak >= 3 ? kCaught : kNoCatch;
        // Must be read before the reset below, as the record holds the streak the catch was judged
        // on.
        attempt.streak = session.streak;
        session.streak = 0;
    }
    return attempt;
}

constexpr shell::DrillDescription kDescription{
    .program = "orbhunt",
    .position = "catch",
    .scriptedPlayer = "Wisket",
    .desktopId = "org.practicesuite.orbhunt",
    .summary = "Catch practice for a chat-channel team game",
    .help = "Practise catching: follow three of the wisket's moves in a row, then catch it",
    .makeWindow = shell::makeWindowOf<CatchDrill>,
    .kinds = kKinds,
    .bests = kBests,
    .sample = {.periodMs = 2000, .nextKind = sampleKind, .attempt = sampleAttempt},
    .controls = {.startStop = "Command1",
        .startCaption = CatchDrill::kStart,
        .stopCaption = CatchDrill::kStop,
        .timeOption = "Check1",
        .delays = CatchDrill::kDelays,
        .autoPace = "Auto"},
    .weakSpots = {.kind = kFollow,
        .spots = kMoves,
        .singular = "move",
        .plural = "moves",
        .success = "followed",
        .slowMeans = "followed in the last quarter of the wisket's period",
        .wrongMeans = "answered with another move",
        .lapseOf = followLapse,
        .makeLapse = makeFollowLapse},
};

} // namespace

shell::DrillDescription const& description()
{
    return kDescription;
}

} // namespace catchdrill
