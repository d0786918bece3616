#pragma once

// The player's choice to record or not, kept in a small file of its own so that it
// holds even when the record itself cannot be opened. Every program reads it at
// start; scorebook changes it.

#include "process.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace record {

// Whether recording is on; it is unless the file says "recording=off".
bool recordingEnabled(std::filesystem::path const& settings);
// Writes the choice, creating the folder as needed; returns why it failed, if it did.
std::optional<std::string> setRecordingEnabled(std::filesystem::path const& settings, bool enabled);

// The note a recorder leaves when recording has paused or turned off, or ended with
// attempts it could not write, so that scorebook can say why.
struct OffNote {
    enum class State {
        // Recording is off for the rest of the program's run.
        Off,
        // The attempts wait in memory for the record to be writable again.
        Paused,
        // The program ended with attempts that wait beside the record.
        Ended,
    };
    std::string program;
    std::int64_t wallMs = 0;
    std::string why;
    State state = State::Off;
    // Ended: how many attempts wait, and in which file.
    std::size_t waiting = 0;
    std::filesystem::path waitingIn;
    // The process that wrote the note, and whether it is known to have ended since,
    // as read.
    ProcessMark writer = thisProcess();
    bool writerEnded = false;
};
std::optional<OffNote> readOffNote(std::filesystem::path const& path);
// Best effort: a note that cannot be written is only a note lost.
void writeOffNote(std::filesystem::path const& path, OffNote const& note);
void removeOffNote(std::filesystem::path const& path);

} // namespace record
