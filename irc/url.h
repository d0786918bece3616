#pragma once

// The address of a channel as users write it on the command line:
// irc://host[:port]/#channel for plain IRC (port 6667 by default) and
// ircs://host[:port]/#channel for IRC over TLS (6697).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace irc {

inline constexpr std::uint16_t kPlainPort = 6667;
inline constexpr std::uint16_t kTlsPort = 6697;

// A server, with TLS or without it as the scheme of its URL chose.
struct ServerAddress {
    // A name or an address; an IPv6 address without its brackets.
    std::string host;
    std::uint16_t port = kPlainPort;
    bool tls = false;

    // The server as a user writes it: the host, and the port when it is not the
    // scheme's own.
    std::string server() const;
};

// A channel on its server: what a connection needs is the server part alone.
struct ChannelAddress : ServerAddress {
    // With its type character, such as "#practice".
    std::string channel;
};

struct ParsedAddress {
    std::optional<ChannelAddress> address;
    // Why the text is no channel address, in words for the user, when it is none.
    // It never repeats the text, which may hold a password.
    std::string error;
};

// Reads a channel address. The channel may follow the server as a path or after
// "#": irc://host/#practice, irc://host/practice, irc://host#practice and
// irc://host/%23practice all name #practice. A channel without a type character
// ("#", "&", "+" or "!") is a "#" channel.
ParsedAddress parseChannelUrl(std::string_view url);

// `url` in quotes, for a message that says what is wrong with it: what stands before
// its last '@' left out, since it may be a password, and control characters shown as
// '?'.
std::string quotedUrl(std::string_view url);

} // namespace irc
