#pragma once

// Where the team page listens, as the command line and the configuration name it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// Where to listen: a numeric IPv4 or bracketed IPv6 address and a port,
// "127.0.0.1:8780" or "[::1]:8780"; port 0 takes any free one.
struct ListenAddress {
    std::string host;
    std::uint16_t port = 0;
    bool ipv6 = false;
    std::string text() const;
};
// The address `text` names, or nothing; `error` then says why.
std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& error);

} // namespace web
