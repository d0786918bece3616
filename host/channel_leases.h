#pragma once

// Which of its configured channels a host serves when it shares its record with
// other hosts: those whose leases it holds, joined as it takes a lease and parted as
// it loses one. A lease is held until a time the leases' thread tells, counted on
// this host's clock with a margin before another host may take it: should no
// renewal come by then (the database is gone, or the connection to it), the host
// leaves every channel at that moment, before another host can join. It needs no
// toolkit and keeps time on the scheduler's clock; the database is the leases'
// thread's business.

#include "timing.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

class ChannelLeases {
public:
    struct Lease {
        // The network as the record names it (the server's host:port) and the channel.
        std::string network;
        std::string channel;
        friend bool operator==(Lease const&, Lease const&) = default;
    };

    // What a renewal found, as the event loop hears it.
    struct Heard {
        std::vector<Lease> held;
        // How long the leases held last from the moment the loop hears of them.
        std::chrono::milliseconds heldFor{0};
        // The host that holds each other channel wanted, where one does.
        std::vector<std::pair<Lease, std::string>> elsewhere;
        // Whether the database answered.
        bool reached = true;
    };

    struct Hooks {
        // Joins the channel, whose lease this host has taken.
        std::function<void(Lease const&)> join;
        // Leaves the channel, why said as "the lease ...".
        std::function<void(Lease const&, std::string const& why)> part;
        // A line of the log.
        std::function<void(std::string const&)> log;
    };

    ChannelLeases(core::Scheduler& scheduler, std::string hostName, Hooks hooks);

    // The channels this host would serve, after its start and each reload: a channel
    // no longer wanted is parted at once, if this host serves it.
    void want(std::vector<Lease> channels);
    // Takes in what the leases' thread found.
    void heard(Heard const& heard);
    // Leaves every channel now, as the host stops and hands its leases back.
    void leaveAll(std::string const& why);

    bool serves(Lease const& lease) const;
    // The host that serves a channel: this host's name, another's, or none known.
    std::optional<std::string> servedBy(Lease const& lease) const;
    std::string const& hostName() const { return hostName_; }

private:
    void lapse();

    std::string hostName_;
    Hooks hooks_;
    std::vector<Lease> wanted_;
    std::vector<Lease> served_;
    std::vector<std::pair<Lease, std::string>> elsewhere_;
    // Goes off when the leases held may no longer be, unless a renewal moves it.
    core::Alarm end_;
};

} // namespace host
