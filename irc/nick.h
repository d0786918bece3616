#pragma once

// The nicknames the bot tries: the one asked for, then shorter or numbered ones
// when the server refuses it.

#include <cstddef>
#include <string>
#include <string_view>

namespace irc {

// The length every server allows, the limit of the first IRC protocol.
inline constexpr std::size_t kShortestNickLimit = 9;

// `wanted` as the protocol can carry it: without spaces, commas, control characters
// and the characters that stand for masks and prefixes; "Practice" when nothing is
// left.
std::string protocolNick(std::string_view wanted);

// Whether `nick` is one every server accepts: an ASCII letter or one of []\`_^{|}
// first, then those, digits and '-'. What a user gives as a nickname is checked
// against it, so that the bot never has to change the name it was given.
bool isPlainNick(std::string_view nick);

// `nick` with only the characters every server accepts in a nickname (ASCII
// letters, digits and []\`_^{|}-, not a digit or "-" first); "Practice" when nothing
// is left.
std::string plainNick(std::string_view nick);

// The `number`th nickname from `base` (0 is `base` itself, 1 ends in "2", ...), cut so
// that it has at most `limit` bytes, at a character boundary.
std::string numberedNick(std::string_view base, int number, std::size_t limit);

} // namespace irc
