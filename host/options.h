#pragma once

// drillhost's command line, read before anything starts, so that --help and
// --version answer at once; and the configuration it names, from its file or from
// its channels' URLs.

#include "config.h"
#include "drill_description.h"
#include "url.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

inline constexpr char kProgram[] = "drillhost";
// The environment variable that may hold the password instead of a file.
inline constexpr char kPasswordVariable[] = "PRACTICE_IRC_PASSWORD";

struct Options {
    // The configuration file, when the channels come from one.
    std::string configFile;
    std::vector<irc::ChannelAddress> channels;
    std::string nick = "Practice";
    std::string key;
    // From --password-file or the environment; never from the command line itself.
    std::string password;
    bool insecure = false;
    std::string recordFolder;
    // From --record: the database of a record that hosts share,
    // postgresql://USER@HOST:PORT/DATABASE, which holds no password; it stands before
    // the configuration's record.
    std::string record;
    bool noRecord = false;
    // Where the team page of the command line's channels is served; empty for none.
    std::string web;
};

struct CommandLine {
    // What to run with, unless the program ends at once.
    std::optional<Options> options;
    // When it ends at once: 0 after --help or --version, 2 after a fault.
    int status = 0;
    // What it says then: the help or the version, or the fault in one line.
    std::string message;
};

// Reads the arguments, the program's name first. Reads the password file and the
// environment, but says nothing.
CommandLine parseCommandLine(std::vector<std::string> const& arguments);

// Says what a command line that ends the program at once says, the help or the version
// on standard output and a fault in the log, and returns the exit status: 1 when the
// help cannot be written.
int answer(CommandLine const& commandLine);

// The configuration of the command line: its file's, checked against `drills`, or,
// for the channels' URLs, a network for each server, where anyone may command. Each
// server's name is looked up with `resolve`. Nothing, with `error` saying why, when
// the file cannot be read or holds a fault.
std::optional<Config> configOf(
    Options const& options, Resolver const& resolve, shell::DrillList drills, std::string& error);
// The configuration in the file `fileName`, as configOf() reads it.
std::optional<Config> readConfig(
    std::string const& fileName, Resolver const& resolve, shell::DrillList drills, std::string& error);

} // namespace host
