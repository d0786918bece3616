#pragma once

// Where the practice record keeps its files, after the XDG base directories: the
// database in the data folder, the recording setting in the config folder, and the
// note of a recorder that turned off in the state folder. Tests pass their own.

#include <filesystem>

namespace record {

struct Places {
    // $XDG_DATA_HOME/practice-suite/record.sqlite3
    std::filesystem::path database;
    // $XDG_CONFIG_HOME/practice-suite/record.conf
    std::filesystem::path settings;
    // $XDG_STATE_HOME/practice-suite/record-off
    std::filesystem::path offNote;

    // The user's places, from the environment (XDG variables, else $HOME).
    static Places forUser();
    // Every file inside `folder`, for tests.
    static Places inside(std::filesystem::path const& folder);
};

} // namespace record
