#pragma once

// A real IRC server for tests: Debian's ngIRCd, run as a child of the test on a free
// loopback port, with its configuration, MOTD and certificate in a temporary folder,
// and stopped when the object goes, whatever became of the test. As root ngIRCd
// switches to "nobody", so its files are made readable to all. Two servers may be
// linked into one network, as the servers of a real network are.

#include "url.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace net::testing {

class IrcServer {
public:
    struct Options {
        // The password every client must give; empty for none.
        std::string password;
        // Also listen for TLS, with a self-signed certificate for 127.0.0.1.
        bool tls = false;
        int nickLength = 9;
        // The server's own name; linked servers need names of their own.
        std::string name = "irc.practice.test";
        // Whether the server holds back a client that sends fast (ngIRCd's penalties,
        // its flood limit); off as on a server whose operators exempt a bot.
        bool penalties = true;
    };

    // The operator login of the server, with which a test client lifts the flood
    // limits off itself (user mode F). It is drawn anew for every server.
    struct Operator {
        std::string name;
        std::string password;
    };

    explicit IrcServer(Options options);
    IrcServer();
    ~IrcServer();
    IrcServer(IrcServer const&) = delete;
    IrcServer& operator=(IrcServer const&) = delete;

    // Whether ngIRCd is installed.
    static bool available();

    // Links this server to `peer` in one network: this one connects to the peer, the
    // peer waits for it, each with the password of the other. Both are told before
    // either starts, and the peer starts first, since this server's file names the
    // peer's port. This server connects again each time it starts.
    void linkTo(IrcServer& peer);

    // Starts the server, again on the same ports after a stop, and waits until it is
    // ready for clients; false with `error()` saying why when it does not come up.
    bool start();
    // Runs the event loop until the link with `peer` is up (each server has had the
    // other's users and channels) since both last started, or the time is up.
    bool waitForLink(IrcServer& peer, int timeoutMs = 20'000);
    // Stops the server and waits until it has gone.
    void stop();
    bool running() const;
    // Stops the server's process where it stands (SIGSTOP) and lets it go on
    // (SIGCONT): its kernel still takes connections and bytes meanwhile.
    void pause();
    void resume();

    std::uint16_t port() const { return port_; }
    // "irc://127.0.0.1:PORT/" followed by `channel`, or the ircs:// one of the TLS
    // port, for a program's command line; `address` is the same as a value.
    std::string url(std::string const& channel, bool tls = false) const;
    irc::ChannelAddress address(std::string const& channel, bool tls = false) const;
    Operator const& oper() const { return operator_; }
    std::string const& error() const { return error_; }
    // What the server has printed.
    std::string output();

private:
    // Another server of the same network, and the passwords the two give each other.
    struct Link {
        IrcServer* peer = nullptr;
        // Whether this server connects, rather than waits for the peer.
        bool connects = false;
        std::string password;
        std::string peerPassword;
    };

    bool writeFiles();
    bool launch();
    // Whether the output since the last start says the link with `peer` is up.
    bool linkedWith(IrcServer const& peer);

    Options options_;
    QTemporaryDir folder_;
    QProcess process_;
    std::uint16_t port_ = 0;
    std::uint16_t tlsPort_ = 0;
    Operator operator_;
    std::vector<Link> links_;
    std::string error_;
    std::string output_;
    bool written_ = false;
    bool paused_ = false;
};

} // namespace net::testing
