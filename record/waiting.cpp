/*
 * Keeps a batch of attempts in a text file beside the database and reads it back. keepWaiting()
 * turns the batch into text, writes it under a temporary name and renames it once it is on disk,
 * while waitingBeside() lists the files that reached their final name. readWaiting() gives back a
 * whole batch or nothing: one line it does not understand refuses the file. The writer textOf()
 * and the readers must agree on the order and number of fields, and text goes through escaped()
 * and unescaped() on its way.
 */
#include "waiting.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace record {

namespace fs = std::filesystem;

namespace {

// A file of the first version holds no attempt's success.
constexpr char kFirstLine[] = "practice-suite waiting attempts 2";
// Files that begin with this line are still read; their attempts have one field less.
constexpr char kFirstVersionLine[] = "practice-suite waiting attempts 1";
// Marks a file still being written. waitingBeside() passes over names that end with it, so a
// reader does not pick up half a batch.
constexpr char kTemporary[] = ".new";

// Uses the file name without its folder: for a database named record.sqlite3 the result is
// "record.sqlite3.waiting-".
std::string prefixOf(fs::path const& database)
{
    return database.filename().string() + ".waiting-";
}

// Text fields may hold any byte: a tab and a line break, which separate the file's
// fields and lines, are written escaped, as is the escape itself.
std::string escaped(std::string_view text)
{
    // Escaping the backslash as well keeps the text unambiguous: a real tab becomes a backslash
    // and a t, while a backslash followed by a t becomes two backslashes and a t, and so does not
    // come back as a tab.
    std::string out;
    out.reserve(text.size());
    for (char const c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The reverse of escaped(). It gives nothing for a backslash at the very end or before a character
// that escaped() does not write there, so a damaged field is refused rather than guessed at.
std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The fields are views into `line`, which must outlive them unchanged. Empty fields are kept, and
// even an empty line gives one field, so the first can be read without a check.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t const tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

// The whole text must be the number: an empty text, a leading space, "12x" and a value too large
// for the type all give nothing.
template <typename Number> std::optional<Number> numberOf(std::string_view text)
{
    Number value{};
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string optionalText(std::optional<int> value)
{
    return value ? std::to_string(*value) : "-";
}

// An optional number as written: "-" for none; nothing for neither.
std::optional<std::optional<int>> optionalOf(std::string_view text)
{
    // The type is spelled out because a plain std::nullopt would empty the outer optional, which
    // means that the text could not be read.
    if (text == "-")
        return std::optional<int>();
    if (std::optional<int> const value = numberOf<int>(text))
        return value;
    return std::nullopt;
}

// Sessions are written before attempts because an attempt names its session by position in the
// list, counted from zero, and the reader accepts only positions it has already read.
std::string textOf(WaitingAttempts const& waiting)
{
    std::ostringstream out;
    out << kFirstLine << '\n' << "batch\t" << escaped(waiting.batch) << '\n';
    for (Session const& session : waiting.sessions)
        out << "session\t" << session.id << '\t' << session.startedMs << '\t' << escaped(session.program) << '\n';
    for (WaitingAttempts::Entry const& entry : waiting.attempts) {
        shell::Attempt const& a = entry.attempt;
        out << "attempt\t" << entry.session << '\t' << escaped(entry.kind) << '\t' << escaped(entry.outcome) << '\t'
            << optionalText(a.reactionMs) << '\t' << optionalText(a.secondMs) << '\t' << optionalText(a.streak) << '\t'
            << (a.namedGoal ? (*a.namedGoal ? "1" : "0") : "-") << '\t' << a.wallMs << '\t' << a.periodMs << '\t'
            << (a.timeOption ? 1 : 0) << '\t' << escaped(a.move) << '\t' << escaped(a.nickname) << '\t'
            << escaped(a.network) << '\t' << escaped(a.channel) << '\t'
            << (entry.success ? (*entry.success ? "1" : "0") : "-");
        // A key is written only where there is one, so that a file without any reads
        // as before.
        if (!entry.key.empty())
            out << '\t' << escaped(entry.key);
        out << '\n';
    }
    // The count at the end tells a whole file from one cut short.
    out << "end\t" << waiting.attempts.size() << '\n';
    return out.str();
}

// Fills `entry` only after every field has been read and checked, so a refused line leaves it
// untouched. `sessions` is the number of sessions read so far.
bool readAttempt(
    std::vector<std::string_view> const& f, std::size_t sessions, bool withSuccess, WaitingAttempts::Entry& entry)
{
    // The word "attempt" counts as a field, and a key adds one at the end: a line of the current
    // version has 16 fields without a key and 17 with one.
    std::size_t const fields = withSuccess ? 16 : 15;
    if (f.size() != fields && f.size() != fields + 1)
        return false;
    // A line without a key reads as an empty key, while an empty optional means that the key was
    // there but badly escaped.
    std::optional<std::string> key = f.size() > fields ? unescaped(f[fields]) : std::optional<std::string>("");
    std::optional<std::size_t> const session = numberOf<std::size_t>(f[1]);
    std::optional<std::string> kind = unescaped(f[2]);
    std::optional<std::string> outcome = unescaped(f[3]);
    std::optional<std::optional<int>> const reaction = optionalOf(f[4]);
    std::optional<std::optional<int>> const second = optionalOf(f[5]);
    std::optional<std::optional<int>> const streak = optionalOf(f[6]);
    std::optional<std::int64_t> const wallMs = numberOf<std::int64_t>(f[8]);
    std::optional<int> const periodMs = numberOf<int>(f[9]);
    std::optional<std::string> move = unescaped(f[11]);
    std::optional<std::string> nickname = unescaped(f[12]);
    std::optional<std::string> network = unescaped(f[13]);
    std::optional<std::string> channel = unescaped(f[14]);
    bool const goalKnown = f[7] == "-" || f[7] == "0" || f[7] == "1";
    bool const timeKnown = f[10] == "0" || f[10] == "1";
    bool const successKnown = !withSuccess || f[15] == "-" || f[15] == "0" || f[15] == "1";
    if (!session || *session >= sessions || !kind || !outcome || !reaction || !second || !streak || !wallMs ||
        !periodMs || !move || !nickname || !network || !channel || !key || !goalKnown || !timeKnown || !successKnown)
        return false;
    entry.key = std::move(*key);
    entry.session = *session;
    entry.kind = std::move(*kind);
    entry.outcome = std::move(*outcome);
    // Success stays unset both for "-" and for a file of the first version, so a caller can tell
    // unknown from failed.
    if (withSuccess && f[15] != "-")
        entry.success = f[15] == "1";
    shell::Attempt& a = entry.attempt;
    a.reactionMs = *reaction;
    a.secondMs = *second;
    a.streak = *streak;
    a.namedGoal = f[7] == "-" ? std::nullopt : std::optional<bool>(f[7] == "1");
    a.wallMs = *wallMs;
    a.periodMs = *periodMs;
    a.timeOption = f[10] == "1";
    a.move = std::move(*move);
    a.nickname = std::move(*nickname);
    a.network = std::move(*network);
    a.channel = std::move(*channel);
    return true;
}

// Local time down to the millisecond, with hyphens in place of colons: 5007 ms ends in "-05.007".
// The parts have a fixed width and run from the year down, so sorting by name follows the local
// clock.
std::string dateForName(std::int64_t wallMs)
{
    auto const seconds = static_cast<std::time_t>(wallMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d", static_cast<int>(wallMs % 1000));
    return std::string(text) + millis;
}

// Takes the error as an argument, since clean-up calls made before it may change errno.
[[noreturn]] void fail(int error)
{
    throw std::system_error(error, std::generic_category());
}

// write() may take only part of the text, so the loop goes on from where it stopped. A call
// interrupted by a signal before it wrote anything is simply repeated.
void writeAll(int fd, std::string const& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t const written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

// Four random numbers of eight hexadecimal digits make 32 characters. Each snprintf() also writes
// an ending zero, which the next one overwrites; the last of them needs the 33rd byte.
std::string newBatchName()
{
    std::random_device device;
    char text[33];
    for (int i = 0; i < 4; ++i)
        std::snprintf(text + i * 8, 9, "%08x", static_cast<unsigned>(device()));
    return text;
}

// The finished files, sorted by name. A folder that cannot be opened gives an empty list, as the
// error is taken in `error` and not thrown.
std::vector<fs::path> waitingBeside(fs::path const& database)
{
    std::vector<fs::path> files;
    std::string const prefix = prefixOf(database);
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(database.parent_path(), error)) {
        std::string const name = entry.path().filename().string();
        if (name.starts_with(prefix) && !name.ends_with(kTemporary))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Returns the path of the finished file, or throws std::system_error. The steps must keep their
// order: the content is synced before the rename, so the final name does not appear before its
// content is on disk.
fs::path keepWaiting(fs::path const& database, WaitingAttempts const& waiting, std::int64_t wallMs)
{
    std::string const text = textOf(waiting);
    fs::path const folder = database.parent_path();
    std::string const base = (folder / prefixOf(database)).string() + dateForName(wallMs) + "-" +
        std::to_string(static_cast<long long>(getpid()));
    // The first try uses the plain name and later ones add "-2" up to "-99", when two batches of
    // one process fall on the same millisecond.
    for (int attempt = 1; attempt < 100; ++attempt) {
        fs::path const file = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        fs::path const temporary = file.string() + kTemporary;
        // O_EXCL makes the call fail when the temporary file exists, so another writer's file is
        // not overwritten and the next name is tried.
        int const fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(errno);
        }
        try {
            writeAll(fd, text);
            if (::fsync(fd) != 0)
                fail(errno);
        } catch (...) {
            ::close(fd);
            ::unlink(temporary.c_str());
            throw;
        }
        // close() can still report a failed write. errno is saved before unlink() can change it.
        if (::close(fd) != 0) {
            int const error = errno;
            ::unlink(temporary.c_str());
            fail(error);
        }
        // RENAME_NOREPLACE refuses to replace a file that already has the final name, so a batch
        // kept earlier is not lost; the text is then written again under the next name.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0) {
            int const error = errno;
            ::unlink(temporary.c_str());
            if (error == EEXIST)
                continue;
            fail(error);
        }
        // The rename itself lasts once the folder is synced.
        if (int const dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return file;
    }
    // Reached only when all 99 names were taken.
    fail(EEXIST);
}

std::optional<WaitingAttempts> readWaiting(fs::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || (line != kFirstLine && line != kFirstVersionLine))
        return std::nullopt;
    // The version decides how many fields readAttempt() expects.
    bool const withSuccess = line == kFirstLine;
    WaitingAttempts waiting;
    bool haveBatch = false;
    while (std::getline(in, line)) {
        std::vector<std::string_view> const f = fieldsOf(line);
        // A second batch line falls through to the last branch and refuses the file, as does any
        // line of an unknown kind.
        if (f[0] == "batch" && f.size() == 2 && !haveBatch) {
            std::optional<std::string> batch = unescaped(f[1]);
            if (!batch || batch->empty())
                return std::nullopt;
            waiting.batch = std::move(*batch);
            haveBatch = true;
        } else if (f[0] == "session" && f.size() == 4) {
            std::optional<std::int64_t> const id = numberOf<std::int64_t>(f[1]);
            std::optional<std::int64_t> const startedMs = numberOf<std::int64_t>(f[2]);
            std::optional<std::string> program = unescaped(f[3]);
            if (!id || !startedMs || !program)
                return std::nullopt;
            waiting.sessions.push_back({*id, std::move(*program), *startedMs});
        } else if (f[0] == "attempt") {
            // An attempt may refer only to sessions on the lines above it, since their number at
            // this point is the limit.
            WaitingAttempts::Entry entry;
            if (!readAttempt(f, waiting.sessions.size(), withSuccess, entry))
                return std::nullopt;
            waiting.attempts.push_back(std::move(entry));
        } else if (f[0] == "end" && f.size() == 2) {
            // A count that differs from the attempts read means that lines were lost or added.
            std::optional<std::size_t> const count = numberOf<std::size_t>(f[1]);
            // Nothing may follow the end.
            if (!haveBatch || !count || *count != waiting.attempts.size() || in.peek() != EOF)
                return std::nullopt;
            return waiting;
        } else {
            return std::nullopt;
        }
    }
    // The lines ran out before an end line, so the file was cut short.
    return std::nullopt;
}

} // namespace record
