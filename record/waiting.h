#pragma once

// Attempts that a program could not write into the record before it ended (another
// program held the record locked until the end, say) wait beside the record in a
// small file of their own, and the next program that records there writes them in.
// A file is written whole or not at all: into a temporary that is synced, then
// renamed to its name; one that does not end as it should is never taken as whole.

#include "store.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace record {

struct WaitingAttempts {
    // Names this batch for good, so that the record takes it once.
    std::string batch;
    // The sessions of the attempts: the id of one the record already holds, else 0.
    std::vector<Session> sessions;
    struct Entry {
        // The attempt's session, by its place in `sessions`.
        std::size_t session = 0;
        // Its kind and outcome by their stable names, which a later version may know
        // better than this one.
        std::string kind;
        std::string outcome;
        // Every other field; the kind and outcome come from the names above.
        shell::Attempt attempt;
        // Whether it succeeded, as the program that kept it knew its drill; unset in a
        // file of an earlier version, where the drills of the program that writes it in
        // tell.
        std::optional<bool> success;
        // The key its program made for it, where a record keeps keys: an attempt
        // whose write was answered by a lost connection may be in the record already.
        std::string key;
    };
    std::vector<Entry> attempts;
};

// A batch name no other batch has.
std::string newBatchName();

// The files of attempts waiting beside `database`, oldest first.
std::vector<std::filesystem::path> waitingBeside(std::filesystem::path const& database);

// Writes `waiting` beside `database` in a new file, named after `wallMs`, and
// returns its name. Throws std::system_error; no part of a file is left then.
std::filesystem::path keepWaiting(
    std::filesystem::path const& database, WaitingAttempts const& waiting, std::int64_t wallMs);

// Reads a file that keepWaiting() wrote; nothing when it cannot be read or is not
// whole.
std::optional<WaitingAttempts> readWaiting(std::filesystem::path const& file);

} // namespace record
