#pragma once

// Where the practice record keeps its files, after the XDG base directories: the
// database in the data folder, the recording setting in the config folder, and the
// note of a recorder that turned off in the state folder. Tests pass their own.

#include <filesystem>
#include <string>

namespace record {

struct Places {
    // $XDG_DATA_HOME/practice-suite/record.sqlite3
    std::filesystem::path database;
    // $XDG_CONFIG_HOME/practice-suite/record.conf
    std::filesystem::path settings;
    // $XDG_STATE_HOME/practice-suite/record-off
    std::filesystem::path offNote;
    // A record kept in a database rather than in a file: its address,
    // postgresql://USER@HOST:PORT/DATABASE, and none of the files above.
    std::string address;

    // The user's places, from the environment (XDG variables, else $HOME).
    static Places forUser();
    // A host's places: its files side by side in `folder` when one is chosen, else in
    // the state folder systemd gives a service ($STATE_DIRECTORY, the first of
    // several), else the user's.
    static Places forHost(std::filesystem::path const& folder = {});
    // The record at `database`, with its setting and note beside it: another
    // record than the user's, such as a host's.
    static Places beside(std::filesystem::path const& database);
    // Every file inside `folder`, for tests.
    static Places inside(std::filesystem::path const& folder);
};

} // namespace record
