/*
 * Stores the recording switch and the note on why recording stopped as small line-based text
 * files. Both writers build the whole text first and hand it to one helper that swaps it in by
 * rename, so the readers need no lock. The readers skip lines they don't know, and a note lacking
 * its first three lines counts as no note.
 */
#include "settings.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace record {

namespace fs = std::filesystem;

namespace {

// Writes `text` into a fresh file beside `path` and renames it over `path`, so that
// a reader sees the old text or the new, never a part.
bool replaceFile(fs::path const& path, std::string const& text, std::string& why)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        why = "cannot create the folder " + path.parent_path().string() + ": " + error.message();
        return false;
    }
    // The process id keeps two programs from writing the same temporary file, and staying in the
    // target's folder keeps the rename within one file system.
    fs::path const temporary = path.string() + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        // Buffered text may fail only when it reaches the disk, so flush before testing the
        // stream; the block then closes the file ahead of the rename.
        out.flush();
        if (!out) {
            why = "cannot write " + temporary.string();
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        why = "cannot write " + path.string() + ": " + error.message();
        // The message is built first because this call overwrites `error`.
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

bool recordingEnabled(fs::path const& settings)
{
    std::ifstream in(settings);
    std::string line;
    bool enabled = true;
    // The last matching line wins, and only an exact match counts; a missing file yields no lines
    // and leaves recording on.
    while (std::getline(in, line)) {
        if (line == "recording=off")
            enabled = false;
        else if (line == "recording=on")
            enabled = true;
    }
    return enabled;
}

std::optional<std::string> setRecordingEnabled(fs::path const& settings, bool enabled)
{
    std::string why;
    if (!replaceFile(settings, enabled ? "recording=on\n" : "recording=off\n", why))
        return why;
    return std::nullopt;
}

std::optional<OffNote> readOffNote(fs::path const& path)
{
    std::ifstream in(path);
    OffNote note;
    // A new OffNote names the current process as writer; without this reset, a note with no
    // process line would seem to be the reader's own.
    note.writer = {};
    std::string wall;
    if (!std::getline(in, note.program) || !std::getline(in, wall) || !std::getline(in, note.why))
        return std::nullopt;
    try {
        note.wallMs = std::stoll(wall);
    } catch (std::exception const&) {
        return std::nullopt;
    }
    // Then its state, and what an older version did not write: one line each.
    std::string line;
    // "off" needs no branch, being the default state.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "paused")
            note.state = OffNote::State::Paused;
        else if (word == "ended")
            note.state = OffNote::State::Ended;
        else if (word == "process")
            words >> note.writer.pid >> note.writer.started >> note.writer.boot >> note.writer.host;
        else if (word == "waiting" && words >> note.waiting) {
            std::string file;
            // Takes the rest of the line, so a path with spaces survives: "waiting 3 /a/b c" gives
            // 3 and "/a/b c".
            std::getline(words >> std::ws, file);
            note.waitingIn = file;
        }
    }
    // "-" holds the place of an empty field, as `>>` would otherwise read the host into `boot`.
    // Undo it before hasEnded looks at the writer.
    for (std::string* unknown : {&note.writer.boot, &note.writer.host})
        if (*unknown == "-")
            unknown->clear();
    note.writerEnded = hasEnded(note.writer);
    return note;
}

void writeOffNote(fs::path const& path, OffNote const& note)
{
    // A line break in the reason or a name would split the note's lines.
    auto const oneLine = [](std::string text) {
        for (char& c : text)
            if (c == '\n' || c == '\r')
                c = ' ';
        return text;
    };
    std::ostringstream text;
    text << note.program << '\n' << note.wallMs << '\n' << oneLine(note.why) << '\n';
    switch (note.state) {
    case OffNote::State::Off:
        text << "off\n";
        break;
    case OffNote::State::Paused:
        text << "paused\n";
        break;
    case OffNote::State::Ended:
        text << "ended\n"
             << "waiting " << note.waiting << ' ' << oneLine(note.waitingIn.string()) << '\n';
        break;
    }
    ProcessMark const& writer = note.writer;
    text << "process " << writer.pid << ' ' << writer.started << ' ' << (writer.boot.empty() ? "-" : writer.boot) << ' '
         << (writer.host.empty() ? "-" : oneLine(writer.host)) << '\n';
    std::string why;
    replaceFile(path, text.str(), why);
}

void removeOffNote(fs::path const& path)
{
    // With an error code, a failed removal doesn't throw.
    std::error_code error;
    fs::remove(path, error);
}

} // namespace record
