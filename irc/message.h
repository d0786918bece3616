#pragma once

// IRC messages: one line from the server read into tags, source, command and
// parameters, and lines to the server built so that each stays one valid line
// whatever its parts hold.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irc {

// A line without message tags is at most 512 bytes, CR LF included.
inline constexpr std::size_t kMaxLineBytes = 512;
// The message tags of a line, from the "@" to the space after them, are at most
// 8191 bytes.
inline constexpr std::size_t kMaxTagBytes = 8191;

struct Tag {
    std::string key;
    // Unescaped; empty for a tag without a value.
    std::string value;
};

struct Message {
    std::vector<Tag> tags;
    // The prefix without its ":", such as "nick!user@host"; empty when the line has
    // none.
    std::string source;
    // Upper case, as commands are compared without case.
    std::string command;
    std::vector<std::string> params;

    // The parameter at `index`, or an empty one when there are fewer.
    std::string const& param(std::size_t index) const;
};

// The commands the bot acts on; a numeric reply is one kind, told apart by its
// number (numerics.h).
enum class Command {
    Other,
    Numeric,
    Account,
    Authenticate,
    Cap,
    Error,
    Invite,
    Join,
    Kick,
    Mode,
    Nick,
    Part,
    Ping,
    Privmsg,
    Quit
};

// The kind of an upper-case command as `parse` leaves it.
Command commandOf(std::string_view command);

// Reads one line, given without its line end. Nothing when the line has no command
// or is over the protocol's limits (tags and the rest counted apart); any bytes at
// all are read without fault.
std::optional<Message> parse(std::string_view line);

// The nickname of a source such as "nick!user@host": what stands before "!" or "@".
std::string_view nickOf(std::string_view source);

// A line to the server, CR LF included. The last parameter goes after a ":" when it
// needs one. CR, LF and NUL are left out of every part, a space out of every other
// parameter, and a line that would be longer than 512 bytes is cut at a character
// boundary, so that whatever the parts hold it stays one line.
std::string formatLine(std::string_view command, std::vector<std::string_view> const& params);

} // namespace irc
