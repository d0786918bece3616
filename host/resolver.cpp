/*
 * Turns a host name into a sorted list of numeric addresses, so that the lists of two names can be
 * compared as they are, and wraps that lookup in a cache held by the returned function.
 */
#include "resolver.h"

#include <algorithm>
#include <map>
#include <memory>

#include <netdb.h>
#include <sys/socket.h>

namespace host {

std::vector<std::string> resolveHost(std::string const& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With one socket type asked for, an address is not listed again for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return {};
    std::vector<std::string> addresses;
    for (addrinfo const* each = found; each; each = each->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(each->ai_addr, each->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            addresses.emplace_back(text);
    }
    ::freeaddrinfo(found);
    std::ranges::sort(addresses);
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

Resolver rememberingResolver()
{
    // Copies of the returned function share this one map, which has no lock, so their calls must
    // not overlap.
    auto resolved = std::make_shared<std::map<std::string, std::vector<std::string>>>();
    return [resolved](std::string const& name) {
        std::vector<std::string>& addresses = (*resolved)[name];
        if (addresses.empty())
            addresses = resolveHost(name);
        return addresses;
    };
}

} // namespace host
