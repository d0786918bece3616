/*
 * Writes attempts as CSV rows and reads such rows back into attempts. Export sends the header and
 * then each attempt through field(), which quotes where needed; import splits the stream with
 * readRecord(), maps header names to positions, and checks each row through a Row. The two
 * directions meet in the apostrophe that marks some texts: field() adds it inside quotes, and
 * Row::words() takes it off only there. An absent number is an empty field both ways. A fault in a
 * row ends the import with a CsvError that names the line.
 */
#include "csv.h"

#include <array>
#include <charconv>
#include <ctime>
#include <istream>
#include <map>
#include <ostream>
#include <string>

namespace record {

namespace {

// kIsText and the fields in writeCsvRow() follow this order, so a column added here has to go in
// the same place in both. Reading goes by header name and accepts another order.
constexpr std::array<std::string_view, 18> kColumns{"session", "session_started_ms", "program", "kind", "outcome",
    "success", "reaction_ms", "second_ms", "move", "streak", "named_goal", "wall_ms", "time", "period_ms",
    "time_option", "nickname", "network", "channel"};

// The characters that make a spreadsheet read a cell as a formula, and the quote
// that marks a text as text; a text that begins with one is written after a quote.
bool needsTextMark(std::string_view text)
{
    // The apostrophe is in the set so that a text starting with one gets a second: 'tis is written
    // as ''tis, and taking one off on import gives back 'tis.
    return !text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos;
}

void field(std::ostream& out, std::string_view text, bool isText)
{
    // Numbers are never marked, so -5 goes out bare, while the text =1+1 becomes "'=1+1" in
    // quotes. A marked text is quoted even without a comma or break in it, because words() drops
    // the apostrophe only from quoted fields.
    bool const mark = isText && needsTextMark(text);
    if (!mark && text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out << text;
        return;
    }
    out << (mark ? "\"'" : "\"");
    for (char c : text) {
        if (c == '"')
            out << '"';
        out << c;
    }
    out << '"';
}

// Which of kColumns hold texts rather than numbers.
constexpr std::array<bool, 18> kIsText{false, false, true, true, true, false, false, false, true, false, false, false,
    true, false, false, true, true, true};

std::string number(std::optional<std::int64_t> value)
{
    return value ? std::to_string(*value) : std::string();
}

std::string flag(std::optional<bool> value)
{
    return value ? (*value ? "1" : "0") : "";
}

// Reads one record of fields, and which of them were quoted; false at the end of the
// input. A quoted field may hold line breaks.
bool readRecord(std::istream& in, std::vector<std::string>& fields, std::vector<bool>& quotedFields, int& line)
{
    fields.clear();
    quotedFields.clear();
    int c = in.get();
    if (c == std::char_traits<char>::eof())
        return false;
    // Counts the record's first line; breaks inside quotes add to it below, so an error names the
    // line where the record ends.
    ++line;
    std::string current;
    bool quoted = false;
    bool wasQuoted = false;
    for (;; c = in.get()) {
        // A last record without a line break still counts. After one that has a break, the next
        // call meets the end at its first character and returns false.
        if (c == std::char_traits<char>::eof()) {
            if (quoted)
                throw CsvError("line " + std::to_string(line) + ": a quoted field does not end");
            fields.push_back(std::move(current));
            quotedFields.push_back(wasQuoted);
            return true;
        }
        auto const ch = static_cast<char>(c);
        if (quoted) {
            if (ch == '"') {
                // Two quotes in a row stand for one, so "a""b" reads as a"b; a single quote closes
                // the quoted part.
                if (in.peek() == '"') {
                    in.get();
                    current += '"';
                } else {
                    quoted = false;
                }
            } else {
                if (ch == '\n')
                    ++line;
                current += ch;
            }
            continue;
        }
        // A quote opens quoting only as the first character of a field; in ab"c it is kept as an
        // ordinary character.
        if (ch == '"' && current.empty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (ch == ',') {
            fields.push_back(std::move(current));
            quotedFields.push_back(wasQuoted);
            current.clear();
            wasQuoted = false;
        } else if (ch == '\n' || ch == '\r') {
            // CR LF is taken as one break; without the peek the LF would read as an extra blank
            // record.
            if (ch == '\r' && in.peek() == '\n')
                in.get();
            fields.push_back(std::move(current));
            quotedFields.push_back(wasQuoted);
            return true;
        } else {
            current += ch;
        }
    }
}

// Looks at one record by column name. It holds references, so it is valid only until readRecord()
// refills the vectors.
class Row {
public:
    Row(std::map<std::string, std::size_t> const& columns, std::vector<std::string> const& fields,
        std::vector<bool> const& quoted, int line)
        : columns_(columns), fields_(fields), quoted_(quoted), line_(line)
    {
    }

    // A text column's value, without the quote that marked it as text.
    std::string words(std::string const& name) const
    {
        std::string const& value = text(name);
        auto const found = columns_.find(name);
        bool const quoted = found != columns_.end() && found->second < quoted_.size() && quoted_[found->second];
        return quoted && value.starts_with('\'') ? value.substr(1) : value;
    }

    std::string const& text(std::string const& name) const
    {
        // Static because a reference is returned: a column the header lacks, or a row too short to
        // reach it, reads as empty text.
        static std::string const empty;
        auto const found = columns_.find(name);
        return found == columns_.end() || found->second >= fields_.size() ? empty : fields_[found->second];
    }

    std::optional<std::int64_t> number(std::string const& name) const
    {
        std::string const& value = text(name);
        if (value.empty())
            return std::nullopt;
        std::int64_t result = 0;
        auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
        // from_chars stops at the first character that does not fit, so the end is compared too:
        // 12x fails instead of reading as 12.
        if (error != std::errc() || end != value.data() + value.size())
            fail(name + " is not a number: " + value);
        return result;
    }

    std::int64_t required(std::string const& name) const
    {
        std::optional<std::int64_t> const value = number(name);
        if (!value)
            fail(name + " is empty");
        return *value;
    }

    std::optional<int> smallNumber(std::string const& name) const
    {
        std::optional<std::int64_t> const value = number(name);
        if (!value)
            return std::nullopt;
        // Checked while still 64 bits wide, since the cast would otherwise quietly change a value
        // such as 3000000000.
        if (*value < INT32_MIN || *value > INT32_MAX)
            fail(name + " is out of range: " + text(name));
        return static_cast<int>(*value);
    }

    [[noreturn]] void fail(std::string const& why) const
    {
        throw CsvError("line " + std::to_string(line_) + ": " + why);
    }

private:
    std::map<std::string, std::size_t> const& columns_;
    std::vector<std::string> const& fields_;
    std::vector<bool> const& quoted_;
    int line_;
};

} // namespace

std::string isoTime(std::int64_t wallMs)
{
    // Rounds down before the epoch too, so that the milliseconds stay within 0 to 999: -1 gives
    // second -1 and 999 ms, or 1969-12-31T23:59:59.999Z.
    std::int64_t const seconds = wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000;
    auto const millis = static_cast<int>(wallMs - seconds * 1000);
    auto const time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[40];
    std::size_t const length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", millis);
    return text;
}

void writeCsvHeader(std::ostream& out)
{
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        out << (i ? "," : "") << kColumns[i];
    out << "\r\n";
}

void writeCsvRow(std::ostream& out, StoredAttempt const& stored, shell::DrillList drills)
{
    shell::Attempt const& attempt = stored.attempt;
    // The success and time columns are derived from the outcome and wall_ms; readCsv() passes over
    // both, so editing them in a file changes nothing on import.
    std::array<std::string, 18> const fields{std::to_string(stored.session.id),
        std::to_string(stored.session.startedMs), stored.session.program, std::string(attempt.kind.name),
        std::string(attempt.outcome.name), shell::isSuccess(drills, attempt.kind, attempt.outcome) ? "1" : "0",
        number(attempt.reactionMs), number(attempt.secondMs), attempt.move, number(attempt.streak),
        flag(attempt.namedGoal), std::to_string(attempt.wallMs), isoTime(attempt.wallMs),
        std::to_string(attempt.periodMs), attempt.timeOption ? "1" : "0", attempt.nickname, attempt.network,
        attempt.channel};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out << ',';
        field(out, fields[i], kIsText[i]);
    }
    out << "\r\n";
}

std::int64_t exportCsv(Backend const& store, std::optional<std::string_view> program, std::ostream& out)
{
    writeCsvHeader(out);
    std::int64_t written = 0;
    store.forEach(program, [&](StoredAttempt const& stored) {
        writeCsvRow(out, stored, store.drills());
        ++written;
    });
    return written;
}

// All or nothing: the first bad row throws, and the attempts gathered before it are lost with the
// vector.
std::vector<StoredAttempt> readCsv(std::istream& in, shell::DrillList drills)
{
    std::vector<StoredAttempt> attempts;
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    int line = 0;
    if (!readRecord(in, fields, quoted, line))
        throw CsvError("the file is empty: it has no header row");
    std::map<std::string, std::size_t> columns;
    // A name that occurs twice points at its last column.
    for (std::size_t i = 0; i < fields.size(); ++i)
        columns[fields[i]] = i;
    // The other columns may be missing: Row reads them as empty, which leaves the session id at 0
    // and the optional figures unset.
    for (char const* needed : {"kind", "outcome", "wall_ms", "period_ms", "time_option", "nickname"})
        if (!columns.contains(needed))
            throw CsvError(std::string("the header row has no column ") + needed);

    while (readRecord(in, fields, quoted, line)) {
        if (fields.size() == 1 && fields[0].empty())
            continue;
        Row const row(columns, fields, quoted, line);
        StoredAttempt stored;
        stored.session.id = row.number("session").value_or(0);
        stored.session.startedMs = row.number("session_started_ms").value_or(0);
        stored.session.program = row.words("program");
        shell::Attempt& attempt = stored.attempt;
        shell::KindDescription const* const kind = shell::kindIn(drills, shell::AttemptKind{row.text("kind")});
        if (!kind)
            row.fail("unknown kind: " + row.text("kind"));
        std::optional<shell::Outcome> const outcome = kind->outcomeNamed(row.text("outcome"));
        if (!outcome)
            row.fail("unknown outcome: " + row.text("outcome"));
        attempt.kind = kind->kind;
        attempt.outcome = *outcome;
        attempt.reactionMs = row.smallNumber("reaction_ms");
        attempt.secondMs = row.smallNumber("second_ms");
        attempt.move = row.words("move");
        attempt.streak = row.smallNumber("streak");
        // Three states: empty leaves the flag unset, 0 is false and another number is true.
        if (std::optional<int> const named = row.smallNumber("named_goal"))
            attempt.namedGoal = *named != 0;
        attempt.wallMs = row.required("wall_ms");
        // The period_ms column must exist, but its field may be empty and then counts as 0, unlike
        // wall_ms and time_option.
        attempt.periodMs = row.smallNumber("period_ms").value_or(0);
        attempt.timeOption = row.required("time_option") != 0;
        attempt.nickname = row.words("nickname");
        // Files written before attempts had a place have neither column.
        attempt.network = row.words("network");
        attempt.channel = row.words("channel");
        attempts.push_back(std::move(stored));
    }
    return attempts;
}

} // namespace record
