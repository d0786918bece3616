#pragma once

// What Orca's debug output and a program's trace of its posted lines say.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace screenreader {

// A time of day in microseconds since midnight, as both stamp their lines.
using Micros = std::int64_t;

// A line that the program posted to a transcript, from its trace
// ("practice.lines: 21:05:00.123 posted: (Wisket)::up::").
struct Posted {
    Micros at = 0;
    std::string line;
};
std::vector<Posted> postedLines(std::string_view trace);

// What Orca handed to speech ("21:05:00.123456 - SPEECH OUTPUT: '...'").
struct Spoken {
    Micros at = 0;
    std::string text;
    // Where in the debug output it was said.
    std::size_t offset = 0;
};
std::vector<Spoken> spokenIn(std::string_view log);
// Whether `spoken` is `line` as Orca says it: for the pause after a text that
// ends in a letter or digit, it adds a full stop.
bool isSpokenLine(std::string_view spoken, std::string_view line);

// Where Orca's locus of focus stood after each event it handled, such as
// "[text | Input line]", each with its offset in the debug output.
struct Focus {
    std::string object;
    std::size_t offset = 0;
};
std::vector<Focus> focusesIn(std::string_view log);

// The window that each key press came in, such as "[filler | Orbhunt]".
std::vector<std::string> keyWindowsIn(std::string_view log);

// How often Orca stopped its speech while it presented something coming into
// view, as it does for each new line.
int interruptionsByLines(std::string_view log);

// The time from `from` to `to` on the same day or the next.
Micros elapsed(Micros from, Micros to);

} // namespace screenreader
