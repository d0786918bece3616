#pragma once

// The practice record: every attempt a trainee makes, as a plain value that a drill
// hands to a Recorder the moment its verdict falls. The drill knows nothing of
// storage.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class AttemptKind {
    Follow, // orbhunt: an answer to a wisket line
    Catch, // orbhunt: a "::catches::"
    Hit, // vorlash: an opening hit that the dodge judged
    Attack, // pellmark: an attack that drew a verdict
    Save, // wardhold: a play that ended
};

enum class Outcome {
    Followed,
    Missed, // a follow that did not repeat the wisket's move
    Caught,
    NoCatch,
    Hits,
    Misses,
    Scores,
    NoApproach,
    NoShotTaken,
    Blocked, // an attack blocked by the enemy keeper, or a play blocked by the trainee
    NotReady,
    ChaserScored,
    Pass,
};

struct Attempt {
    AttemptKind kind = AttemptKind::Follow;
    Outcome outcome = Outcome::Followed;
    // The main reaction time in milliseconds on the scheduler's clock, where the
    // attempt has one: follow, hit (opening hit to follow-up), attack (first move to
    // verdict), save (approach line to "gets ready").
    std::optional<int> reactionMs;
    // A second time, where the attempt has one: hit, how long before the dodge the
    // follow-up came; save, shot line to the block.
    std::optional<int> secondMs;
    // Follow: the wisket's move that was answered.
    std::string move;
    // Catch: the streak when "::catches::" was entered.
    std::optional<int> streak;
    // Save: whether the block named the goal that was shot at.
    std::optional<bool> namedGoal;

    // Milliseconds since the Unix epoch, UTC, when the verdict fell.
    std::int64_t wallMs = 0;
    // The period of the delay option chosen at the time.
    int periodMs = 0;
    bool timeOption = false;
    std::string nickname;

    friend bool operator==(Attempt const&, Attempt const&) = default;
};

// Stable names, as the record stores them and the CSV export writes them.
std::string_view kindName(AttemptKind kind);
std::optional<AttemptKind> kindFromName(std::string_view name);
std::string_view outcomeName(Outcome outcome);
std::optional<Outcome> outcomeFromName(std::string_view name);
// Whether the outcome counts as a success for the trainee in an attempt of `kind`.
bool isSuccess(AttemptKind kind, Outcome outcome);

// The program whose drill makes attempts of `kind`.
std::string_view programOf(AttemptKind kind);

class Recorder {
public:
    virtual ~Recorder() = default;
    // Takes an attempt; returns at once, since a verdict must never wait for storage.
    virtual void record(Attempt attempt) = 0;
};

// Keeps the attempts in memory, for tests and for a program that records nothing.
class MemoryRecorder final : public Recorder {
public:
    void record(Attempt attempt) override { attempts.push_back(std::move(attempt)); }
    std::vector<Attempt> attempts;
};

} // namespace shell
