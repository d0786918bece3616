/*
 * Splits a listening address into host and port, takes the host only when inet_pton reads it as a
 * numeric address, and writes the pair back in the form it parses.
 */
#include "listen_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace web {

std::string ListenAddress::text() const
{
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& error)
{
    ListenAddress address;
    // The last colon, since an IPv6 address has colons of its own: "[::1]:8780" splits into
    // "[::1]" and "8780".
    std::size_t const colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        error = "an address and a port, such as 127.0.0.1:8780";
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon);
    std::string_view const port = text.substr(colon + 1);
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
        address.ipv6 = true;
    }
    address.host = std::string(host);
    in6_addr six{};
    in_addr four{};
    if (address.ipv6 ? inet_pton(AF_INET6, address.host.c_str(), &six) != 1
                     : inet_pton(AF_INET, address.host.c_str(), &four) != 1) {
        error = "a numeric address, such as 127.0.0.1 or [::1], and a port";
        return std::nullopt;
    }
    unsigned value = 0;
    // The order matters: once the port is one to five digits, std::stoul cannot throw, and its
    // result is at most 99999 when it is held against 65535.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
        (value = static_cast<unsigned>(std::stoul(std::string(port)))) > 65535) {
        error = "a port from 0 to 65535 after the address";
        return std::nullopt;
    }
    address.port = static_cast<std::uint16_t>(value);
    return address;
}

} // namespace web
