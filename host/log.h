#pragma once

// The host's log: one line on standard error for each event. Where standard error is
// the journal's stream, each line begins with its priority in the kernel's way
// ("<4>"), which the journal reads and takes off; elsewhere the lines are plain.

#include <string>
#include <string_view>

namespace host {

// As syslog numbers them: a fault that stops the host, a fault it goes on through (a
// refused reload, a channel refused, a network given up), what an operator would
// want to know of a reload, and every other event.
enum class Priority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// Whether `fd` is the stream that `journalStream`, the value of $JOURNAL_STREAM
// ("DEVICE:INODE"), names. systemd sets it for a service whose standard error goes to
// the journal; a stream the service was given elsewhere, or one inherited by a program
// it started, does not match.
bool isJournalStream(int fd, char const* journalStream);

// `text` as its lines go to the log: every line ended, and each begun with the
// priority when `journal`, so that no line of it is read at another one.
std::string logLines(Priority priority, std::string_view text, bool journal);

// Writes `text` on standard error at `priority`, in one write, so that lines from
// several threads never mix. Whether standard error is the journal is read once.
void log(Priority priority, std::string_view text);

} // namespace host
