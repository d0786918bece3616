#pragma once

// The byte stream under an IRC connection, with no toolkit: the socket in the programs,
// a script in the tests.

#include "url.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace irc {

struct Endpoint : ServerAddress {
    // Over TLS, accept a certificate that does not verify (a self-signed one):
    // the connection is still encrypted, but anyone between may read it.
    bool insecure = false;
};

// A connection to one server at a time. Its events come from the event loop, never
// from inside one of its own calls.
class Transport {
public:
    virtual ~Transport() = default;

    // Opens a connection, closing any open one first. Either `onConnected` or
    // `onDisconnected` follows.
    virtual void connect(Endpoint const& endpoint) = 0;
    // Sends bytes on the open connection; without one it does nothing.
    virtual void send(std::string_view bytes) = 0;
    // Ends the connection at once, after what was sent last (such as a QUIT). No
    // event follows, of it or of anything the old connection still held.
    virtual void close() = 0;
    // Resets the connection: what was sent and has not reached the server yet dies
    // with it, rather than reaching it late. No event follows.
    virtual void abort() = 0;
    // How many of the bytes sent have not yet been taken by the server's side of the
    // connection: waiting to be written, or written and not acknowledged.
    virtual std::size_t unacknowledged() const = 0;

    std::function<void()> onConnected;
    // Bytes as they come, in pieces of any size.
    std::function<void(std::string_view bytes)> onReceived;
    // The connection ended or could not be made; the reason is in words for the user.
    std::function<void(std::string const& reason)> onDisconnected;
    // The server's certificate was refused; the connection is closed and no
    // `onDisconnected` follows.
    std::function<void(std::string const& reason)> onTlsError;
};

} // namespace irc
