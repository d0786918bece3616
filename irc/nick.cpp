/*
 * Fits nicknames to what a server takes, by dropping characters rather than replacing them.
 * protocolNick() removes only what the protocol cannot carry, plainNick() keeps a narrow ASCII
 * set, and numberedNick() makes variants of a base name.
 */
#include "nick.h"

#include "irc_text.h"

namespace irc {

namespace {

constexpr std::string_view kFallback = "Practice";

bool isPlain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("[]\\`_^{|}-").find(c) != std::string_view::npos;
}

} // namespace

std::string protocolNick(std::string_view wanted)
{
    std::string nick;
    for (char c : wanted) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || std::string_view(" ,*?!@.").find(c) != std::string_view::npos)
            continue;
        // A nickname cannot look like a source, a channel or a server mask.
        if (nick.empty() && std::string_view(":#&$+~%").find(c) != std::string_view::npos)
            continue;
        nick += c;
    }
    return nick.empty() ? std::string(kFallback) : nick;
}

std::string plainNick(std::string_view nick)
{
    std::string plain;
    // The first-character test looks at the result so far, so "42-bob7" becomes "bob7".
    for (char c : nick)
        if (isPlain(c) && !(plain.empty() && ((c >= '0' && c <= '9') || c == '-')))
            plain += c;
    return plain.empty() ? std::string(kFallback) : plain;
}

bool isPlainNick(std::string_view nick)
{
    // A name is plain when filtering it changes nothing.
    return !nick.empty() && plainNick(nick) == nick;
}

std::string numberedNick(std::string_view base, int number, std::size_t limit)
{
    if (number <= 0)
        return std::string(utf8Prefix(base, limit));
    std::string const suffix = std::to_string(number + 1);
    // The base gives way to the suffix: "alexander" with number 1 and limit 9 leaves room for 8
    // bytes and becomes "alexande2".
    std::size_t const room = limit > suffix.size() ? limit - suffix.size() : 1;
    return std::string(utf8Prefix(base, room)) + suffix;
}

} // namespace irc
