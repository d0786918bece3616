/*
 * Writes log text to standard error, with a priority before each line when that stream is the
 * journal's. log() settles this once, on its first call, by comparing the descriptor's device and
 * inode with those in the environment, then sends the finished lines in a single fwrite.
 */
#include "log.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// One unsigned decimal number, the whole of `text`.
bool readNumber(std::string_view text, unsigned long long& number)
{
    if (text.empty())
        return false;
    // A number too large for the type sets `error`, and trailing characters, as in "12x", leave
    // `end` short of the text's end; both are refused.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

bool isJournalStream(int fd, char const* journalStream)
{
    if (!journalStream)
        return false;
    std::string_view const value(journalStream);
    std::size_t const colon = value.find(':');
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (colon == std::string_view::npos || !readNumber(value.substr(0, colon), device) ||
        !readNumber(value.substr(colon + 1), inode))
        return false;
    struct stat status {};
    return ::fstat(fd, &status) == 0 && static_cast<unsigned long long>(status.st_dev) == device &&
        static_cast<unsigned long long>(status.st_ino) == inode;
}

std::string logLines(Priority priority, std::string_view text, bool journal)
{
    std::string const prefix = journal ? "<" + std::to_string(static_cast<int>(priority)) + ">" : "";
    std::string lines;
    lines.reserve(text.size() + prefix.size() + 1);
    for (;;) {
        std::size_t const end = text.find('\n');
        lines += prefix;
        lines += text.substr(0, end);
        lines += '\n';
        // A final line end adds no empty line: "a\nb\n" at Warning becomes "<4>a\n<4>b\n" in the
        // journal. Empty text still gives one line.
        if (end == std::string_view::npos || end + 1 == text.size())
            return lines;
        text.remove_prefix(end + 1);
    }
}

void log(Priority priority, std::string_view text)
{
    static bool const journal = isJournalStream(STDERR_FILENO, std::getenv("JOURNAL_STREAM"));
    std::string const lines = logLines(priority, text, journal);
    std::fwrite(lines.data(), 1, lines.size(), stderr);
}

} // namespace host
