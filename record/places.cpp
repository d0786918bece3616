/*
 * Works out the paths of the database, the setting and the off note from the environment or from a
 * given folder. It only builds paths: nothing here creates a folder or checks that a file exists.
 */
#include "places.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include <pwd.h>
#include <unistd.h>

namespace record {

namespace {

std::filesystem::path home()
{
    // A HOME that is set but empty counts as unset. The password database comes next and the root
    // folder last, so the result is never an empty path.
    if (char const* value = std::getenv("HOME"); value && *value)
        return value;
    if (passwd const* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// An XDG variable counts only when it holds an absolute path; otherwise the
// default under the home folder applies.
std::filesystem::path base(char const* variable, std::filesystem::path const& fallback)
{
    // Looking at the first character also rules out an empty value, whose first character is the
    // terminating zero.
    if (char const* value = std::getenv(variable); value && value[0] == '/')
        return value;
    return home() / fallback;
}

} // namespace

Places Places::forUser()
{
    return {
        .database = base("XDG_DATA_HOME", ".local/share") / "practice-suite" / "record.sqlite3",
        .settings = base("XDG_CONFIG_HOME", ".config") / "practice-suite" / "record.conf",
        .offNote = base("XDG_STATE_HOME", ".local/state") / "practice-suite" / "record-off",
    };
}

Places Places::forHost(std::filesystem::path const& folder)
{
    std::filesystem::path chosen = folder;
    // The variable is consulted only when no folder was given. From "/a:/b" it takes "/a"; without
    // a colon, find() gives npos and substr() keeps the whole value.
    if (char const* value = std::getenv("STATE_DIRECTORY"); chosen.empty() && value && value[0] == '/') {
        std::string_view const list(value);
        chosen = std::string(list.substr(0, list.find(':')));
    }
    if (chosen.empty())
        return forUser();
    return beside(chosen / "record.sqlite3");
}

Places Places::beside(std::filesystem::path const& database)
{
    // A bare file name has an empty parent, so the setting and the note then become relative names
    // in the working directory, like the database itself.
    std::filesystem::path const folder = database.parent_path();
    return {
        .database = database,
        .settings = folder / "record.conf",
        .offNote = folder / "record-off",
    };
}

Places Places::inside(std::filesystem::path const& folder)
{
    return {
        .database = folder / "data" / "record.sqlite3",
        .settings = folder / "config" / "record.conf",
        .offNote = folder / "state" / "record-off",
    };
}

} // namespace record
