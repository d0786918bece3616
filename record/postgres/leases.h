#pragma once

// Which host serves each channel, agreed in the record's database: a lease is a row
// naming its holder until a time of the database's clock, renewed by its holder
// every third of its term and taken by another host once it has lapsed. A row rather
// than a lock held by the holder's session, because a host whose connection to the
// database broke cannot tell when the server let such a lock go: with a row, the
// holder counts the term from before it asked for the renewal, so that it knows,
// on its own clock, when another may take the lease, and leaves the channel a
// margin before that. A host that stops hands its leases back at once, and the
// others hear so at once (LISTEN), rather than at their next renewal.
//
// The leases are kept on a thread of their own with a connection of its own, so that
// the event loop that serves the channels never waits for the database.

#include "address.h"
#include "pq.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace record::postgres {

class Leases {
public:
    using Clock = std::chrono::steady_clock;

    struct Channel {
        // The network as the record names it (the server's host:port) and the channel.
        std::string network;
        std::string channel;
        friend bool operator==(Channel const&, Channel const&) = default;
    };

    struct Options {
        Address address;
        std::optional<std::string> password;
        // The name by which !status and the log name this host.
        std::string hostName;
        // How long a lease lasts from its renewal.
        std::chrono::milliseconds term{10'000};
        // Says a line of the log: a fault of the database, once.
        std::function<void(std::string const&)> say;
        // Says that the fault is over, where a log tells that apart from a fault; as
        // `say` when not given.
        std::function<void(std::string const&)> tell;
    };

    // What a renewal found, handed to `changed` on the leases' thread.
    struct State {
        // The channels this host holds, until `heldUntil` on this host's clock unless
        // it renews them before.
        std::vector<Channel> held;
        Clock::time_point heldUntil{};
        // Of each channel wanted and not held, the host that holds it, where one does.
        std::vector<std::pair<Channel, std::string>> elsewhere;
        // Whether the database answered; why not, when it did not.
        bool reached = false;
        std::string why;
    };

    Leases(Options options, std::function<void(State const&)> changed);
    // Hands the leases back, for a second at most, and ends the thread.
    ~Leases();
    Leases(Leases const&) = delete;
    Leases& operator=(Leases const&) = delete;

    // The channels this host would serve; those it holds and no longer wants are
    // handed back. Returns at once.
    void want(std::vector<Channel> channels);
    // Hands every lease back at once and holds none from now on; returns once the
    // database has them back, or a second has passed.
    void release();
    // Stops renewing and ends the thread without handing anything back, as a host
    // that is killed does: for tests.
    void abandon();

    // The margin by which a holder leaves a channel before its lease may lapse.
    std::chrono::milliseconds margin() const { return options_.term / 4; }
    std::chrono::milliseconds renewal() const { return options_.term / 3; }

    // The holder's name of this run, which no other run has.
    std::string const& holder() const { return holder_; }

private:
    void work();
    // One renewal of every wanted channel; the state it found.
    State renew(pq::Connection const& connection, std::vector<Channel> const& wanted);

    Options options_;
    std::function<void(State const&)> changed_;
    std::string holder_;

    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<Channel> wanted_;
    bool dirty_ = true;
    bool releasing_ = false;
    bool released_ = false;
    bool stopping_ = false;
    bool abandoned_ = false;
    // Wakes the thread from its wait on the database's socket.
    int wake_ = -1;
    std::atomic<bool> giveUp_ = false;
    std::thread thread_;
};

} // namespace record::postgres
