#pragma once

// The command line that every practice program shares: what it asks for, read once
// before the program opens a window, so that --help and --version answer without a
// display.

#include "secret.h"
#include "url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shell::qt {

struct ProgramInfo;

// The environment variable that may hold the channel's password instead of a file.
inline constexpr char kPasswordVariable[] = "PRACTICE_IRC_PASSWORD";

struct Options {
    // False with --no-record: this session's attempts are not kept.
    bool record = true;
    // With --channel: the channel the program joins as the scripted player.
    std::optional<irc::ChannelAddress> channel;
    // The channel's key (--key), empty without one.
    std::string key;
    // The bot's nickname (--nick), empty for the drill's scripted player's own.
    std::string nick;
    // The password for the server or SASL, from --password-file or the environment,
    // empty without one. It never comes from the command line, and nothing may print
    // or log it.
    irc::Secret password;
    // With --insecure: an ircs:// server's certificate is not verified.
    bool insecure = false;
    // With --quiet-lines: new transcript lines are not spoken.
    bool quietLines = false;
};

struct CommandLine {
    Options options;
    // Set when the program ends at once: 0 after --help or --version, 2 after a
    // wrong option or value.
    std::optional<int> exitStatus;
    // What to print then: the help or version on standard output for 0, one line on
    // standard error otherwise.
    std::string message;
    // The program's name and the options of Qt's own (-platform, -style, ...) given,
    // for the QApplication.
    std::vector<std::string> qtArguments;
};

// Reads the arguments, the program's name first. Reads the password file and the
// environment, but prints nothing.
CommandLine parseCommandLine(ProgramInfo const& info, std::vector<std::string> const& arguments);

// Qt's sentence of what is wrong with a command line as a clause of ours:
// "Missing value after '--key'." becomes "missing value after '--key'".
std::string asClause(std::string sentence);

// What --version prints, as GNU programs print it; scorebook's main shares it.
std::string versionText(char const* program);

} // namespace shell::qt
