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

// What an attempt was, and what came of it, each by its stable name: the record
// stores these names and the CSV export writes them, so a name never changes once
// a drill has recorded it. Each drill's description declares its own as constants.
struct AttemptKind {
    std::string_view name;

    friend constexpr bool operator==(AttemptKind, AttemptKind) = default;
};

struct Outcome {
    std::string_view name;

    friend constexpr bool operator==(Outcome, Outcome) = default;
};

struct Attempt {
    AttemptKind kind;
    Outcome outcome;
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
    // Where the attempt was played: the IRC network (its server's host:port, or the
    // name a configuration gives it) and the channel; both empty in a window of its own.
    std::string network;
    std::string channel;

    friend bool operator==(Attempt const&, Attempt const&) = default;
};

class Recorder {
public:
    virtual ~Recorder() = default;
    // Takes an attempt; returns at once, since a verdict must never wait for storage.
    virtual void record(Attempt attempt) = 0;
    // Whether the attempts it takes go into a record: not for one that discards them,
    // so that no figure counts what the record does not.
    virtual bool keeps() const { return true; }
};

// Keeps the attempts in memory, for tests and for a program that records nothing.
class MemoryRecorder final : public Recorder {
public:
    void record(Attempt attempt) override { attempts.push_back(std::move(attempt)); }
    std::vector<Attempt> attempts;
};

} // namespace shell
