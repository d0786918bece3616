#pragma once

// A command to the host, read from a channel line alone: the prefix, a word, and what
// follows it. Reading knows no channel and no drill, so that every line a member can
// type is read the same way, and the reader can be fuzzed on its own.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

enum class Verb { Help, Drills, Drill, Status, Train, Done, Start, Stop, Reset, Delay, Time, Best, Stats, Top, Coach };

struct Command {
    Verb verb = Verb::Help;
    // What follows the word, its spaces trimmed: a command's name for !help, a drill
    // for !drill, a delay for !delay, "on" or "off" for !time, a nickname and a drill
    // for !best and !coach, a nickname for !stats, a drill for !top; empty otherwise.
    std::string argument;
};

// Longer arguments, their spaces trimmed, are no drill, delay or command of ours, and
// are refused.
inline constexpr std::size_t kLongestArgument = 32;

struct Reading {
    // The command, or nothing when the line is one but unknown or malformed.
    std::optional<Command> command;
    // Then the one short reply that says why.
    std::string error;
};

struct VerbText {
    Verb verb;
    std::string_view word;
    // How it is used and what it does, for !help.
    std::string_view usage;
};
std::span<VerbText const> verbs();
VerbText const* verbNamed(std::string_view word);

// Reads `line` as a command; nothing when it is chat: a line that does not start
// with `prefix` and a letter.
std::optional<Reading> readCommand(std::string_view line, char prefix = '!');

} // namespace host
