/*
 * Keeps two small text files: the choice to record, one line long, and the note about a pause,
 * three or four lines in a fixed order. Both writers go through replaceFile, which swaps in a
 * whole file, while the readers go line by line and fall back on a default, or on nothing, when a
 * file is missing or short.
 */
#include "settings.h"

#include <fstream>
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
    // The process id keeps two programs that write at once apart, and the same folder keeps the
    // rename within one file system, where it is atomic.
    fs::path const temporary = path.string() + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        // Without the flush a full disk could show itself only when the stream closes, after the
        // test below.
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
    // A missing file leaves this true; of several matching lines the last one counts.
    bool enabled = true;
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
    std::string wall;
    if (!std::getline(in, note.program) || !std::getline(in, wall) || !std::getline(in, note.why))
        return std::nullopt;
    try {
        note.wallMs = std::stoll(wall);
    } catch (std::exception const&) {
        return std::nullopt;
    }
    std::string state;
    // writeOffNote leaves the fourth line out unless paused, so a failed read here means off, not
    // a bad note.
    note.paused = std::getline(in, state) && state == "paused";
    return note;
}

void writeOffNote(fs::path const& path, OffNote const& note)
{
    std::string why;
    // A line break in the reason would split the note's lines.
    std::string reason = note.why;
    for (char& c : reason)
        if (c == '\n' || c == '\r')
            c = ' ';
    replaceFile(path,
        note.program + "\n" + std::to_string(note.wallMs) + "\n" + reason + "\n" + (note.paused ? "paused\n" : ""),
        why);
}

void removeOffNote(fs::path const& path)
{
    std::error_code error;
    fs::remove(path, error);
}

} // namespace record
