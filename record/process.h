#pragma once

// A process told apart from every other, a later one of the same number too, so that
// a note it left can say whether the process that wrote it still runs.

#include <cstdint>
#include <string>

namespace record {

struct ProcessMark {
    std::int64_t pid = 0;
    // When it started, in clock ticks after the machine's boot, and that boot.
    std::uint64_t started = 0;
    std::string boot;
    std::string host;

    friend bool operator==(ProcessMark const&, ProcessMark const&) = default;
};

ProcessMark thisProcess();
// Whether the process of `mark` is known to have ended; a process of another
// machine, or of a system that does not tell, is taken to run.
bool hasEnded(ProcessMark const& mark);

} // namespace record
