#pragma once

// The team page over HTTP, served by libmicrohttpd on threads of its own, never on
// the host's event loop. The library bounds what a client may send: the request line
// and headers fit in a few kilobytes (431, 414 past them), connections are capped,
// and a client silent for a while is let go. Every response carries the page's
// security headers and no cookie; an open page's stream is a response that stays
// open, parked while nothing is to be said and woken by the next event.

#include "listen_address.h"
#include "site.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct MHD_Daemon;

namespace web {

struct ServerOptions {
    ListenAddress address;
    // Open connections at most, streams among them at most.
    unsigned connections = 64;
    unsigned streams = 32;
    // A client that sends nothing this long is let go.
    unsigned timeoutSeconds = 10;
    // What a request's line and headers may hold at most, with what the server
    // needs beside them.
    std::size_t requestBytes = 8 * 1024;
    // The threads that answer requests.
    unsigned threads = 2;
    // How often an open stream hears a comment, so that a proxy keeps it and a
    // reader that has gone is found out.
    std::chrono::milliseconds ping{25'000};
};

class Server {
public:
    // Starts serving `site`, or says why it cannot in `error`.
    static std::unique_ptr<Server> start(ServerOptions options, Site& site, std::string& error);
    // Ends every stream and stops serving.
    ~Server();
    Server(Server const&) = delete;
    Server& operator=(Server const&) = delete;

    std::uint16_t port() const;

private:
    Server(ServerOptions options, Site& site) : options_(std::move(options)), site_(site) {}
    void pings();

    friend struct ServerCalls;
    ServerOptions options_;
    Site& site_;
    MHD_Daemon* daemon_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread pinger_;
};

} // namespace web
