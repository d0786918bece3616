#pragma once

// The record as CSV (RFC 4180): a header row, then one row per attempt in the order
// they were stored, each line ending in CRLF. Fields that hold a comma, a quote or a
// line break are quoted, with quotes doubled. A text that begins with =, +, -, @, a
// tab, a carriage return or a quote is written quoted after a leading quote
// (OWASP's rule against formula injection), so that a spreadsheet shows it as
// text; numbers are written as they are. An empty field is a value the attempt does
// not have. readCsv() reads such a file back into the same attempts, and the record
// streams out a row at a time.
//
// Columns: session, session_started_ms, program, kind, outcome, success,
// reaction_ms, second_ms, move, streak, named_goal, wall_ms, time (UTC, ISO 8601,
// for people; the reader takes wall_ms), period_ms, time_option, nickname, network, channel (the last
// two are new, so a reader of the first columns reads on; the reader takes files
// without them).

#include "store.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace record {

void writeCsvHeader(std::ostream& out);
// The time column: "2026-12-22T17:04:05.123Z", in UTC.
std::string isoTime(std::int64_t wallMs);
// Whether the attempt succeeded comes from the description of its kind among `drills`.
void writeCsvRow(std::ostream& out, StoredAttempt const& stored, shell::DrillList drills);
// Writes the header and every attempt of `program`, or of every program, and tells
// how many attempts it wrote.
std::int64_t exportCsv(Backend const& store, std::optional<std::string_view> program, std::ostream& out);

class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads rows as exportCsv() writes them (ids are left at 0), of the kinds and
// outcomes of `drills`. Throws CsvError.
std::vector<StoredAttempt> readCsv(std::istream& in, shell::DrillList drills);

} // namespace record
