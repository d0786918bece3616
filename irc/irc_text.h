#pragma once

// The text of IRC messages: bytes from the network read as UTF-8 or Latin-1, the
// formatting codes that chat clients put into text, and CTCP.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace irc {

// Whether `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool isUtf8(std::string_view bytes);

// The text of a line as UTF-8: the bytes themselves when they are well-formed
// UTF-8, otherwise each byte read as the Latin-1 character of its value, as chat
// clients read the lines of older clients.
std::string decodeText(std::string_view bytes);

// `text` without its formatting codes (bold, colour with its numbers, hex colour,
// italic, underline, strikethrough, monospace, reverse, reset) and without any other
// control character, which a reader would not see; a tab reads as a space.
std::string stripFormatting(std::string_view text);

// A CTCP request or reply: the text between two \x01, such as "ACTION waves".
struct Ctcp {
    std::string command;
    std::string argument;
};

// The CTCP that `text` holds, or nothing when it is plain chat. The closing \x01 may
// be missing, as some clients leave it out.
std::optional<Ctcp> ctcpOf(std::string_view text);

// The longest front of `text` of at most `maxBytes` bytes that does not end inside
// a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

} // namespace irc
