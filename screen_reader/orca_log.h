#pragma once

// What Orca's debug output and a program's trace of its posted lines say. Orca's
// output changed its words between Orca 43 (Debian 12) and Orca 48 (Debian 13);
// both are read, and an object is named as Orca 43 names it, "[text | Input line]".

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

// An object as Orca 43 names it, from the way either version names it: Orca 48
// writes "[text: 'Input line']", and "[button: 'Start Wisket']" for Orca 43's
// "[push button | Start Wisket]".
std::string objectNamed(std::string_view orcaName);

// Where Orca's locus of focus went, such as "[text | Input line]", each with its
// offset in the debug output: Orca 43 says where it stood after each event it
// handled, Orca 48 each time it moved.
struct Focus {
    std::string object;
    std::size_t offset = 0;
};
std::vector<Focus> focusesIn(std::string_view log);

// Where Orca's locus of focus moved to, each with its offset: only its moves.
std::vector<Focus> focusMovesIn(std::string_view log);

// The window that each key press came in, such as "[filler | Orbhunt]".
std::vector<std::string> keyWindowsIn(std::string_view log);

// How often Orca stopped its speech while it presented a new line: a notification
// coming into view (Orca 43) or an announcement (Orca 48).
int interruptionsByLines(std::string_view log);
// What Orca spoke as it presented new lines, as against what it spoke of the
// objects it came to, such as a list's item of the same text.
std::vector<Spoken> announcedIn(std::string_view log);

// The time from `from` to `to` on the same day or the next.
Micros elapsed(Micros from, Micros to);

} // namespace screenreader
