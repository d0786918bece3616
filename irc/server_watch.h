#pragma once

// Whether the server still reads what the bot writes. A stopped or frozen server reads
// nothing, even while its machine still takes every byte, and what the bot wrote into
// it would reach the channels all at once when it wakes: so the channels' lines go only
// to a server heard lately, a PING asks one that has fallen silent, and a server that
// answers no PING, or whose side takes no bytes for too long, is given up.

#include "timing.h"
#include "transport.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace irc {

// How the bot makes sure that the server still reads what it writes, and when it
// takes the server for lost. A connection given up is reset, so that nothing it still
// holds reaches a channel late.
struct Keepalive {
    // A line for the channels goes only to a server heard from (any line, such as the
    // answer to a PING or the echo of the bot's own line) this recently. A server that
    // stops reads nothing more, however much its kernel still takes, so lines written
    // into it would reach the channels when it wakes, late. Past the bound the
    // channels' lines wait until the server is heard again, their longest waits
    // running.
    std::chrono::milliseconds heardWithin{1500};
    // Silent this long, the server is asked with a PING (one at a time) as the
    // channels' next line goes, so that its answer comes before the bound runs out.
    std::chrono::milliseconds pingWhileWriting{1000};
    // A server silent this long gets a PING even when the bot writes nothing.
    std::chrono::milliseconds quietBeforePing{std::chrono::seconds(30)};
    // A server that has not answered a PING this much later is given up.
    std::chrono::milliseconds pongTimeout{std::chrono::seconds(15)};
    // The longest that bytes sent may wait for the server's side to take them before
    // the connection is given up. This bounds how late a line can reach the server
    // however the network fails (a stall, a server that stops reading): a line written
    // reaches it within 5 s or never.
    std::chrono::milliseconds unacknowledgedLimit{std::chrono::seconds(5)};
};

class ServerWatch {
public:
    // A line to the server through the outbox, such as the PING.
    using Send = std::function<void(std::string line)>;
    // The server is given up for `reason`: its connection is reset.
    using GiveUp = std::function<void(std::string const& reason)>;

    // Watches the server on `transport` as `keepalive` says; both outlive the watch.
    ServerWatch(core::Scheduler& scheduler, Transport& transport, Keepalive const& keepalive, Send send, GiveUp giveUp);

    // The connection is open, and the server counts as heard.
    void opened();
    // A line came from the server.
    void heard();
    // The login is over: a server silent from now on is asked.
    void loggedIn();
    // The connection ended: nothing is watched until the next one opens.
    void closed();

    // Asked before each channel line goes, whether the channels may write now; asks the
    // server with a PING, after the line, when it has been silent a while.
    bool mayWriteChannels();
    // Writes `line` on the connection, unless a line written earlier has waited too
    // long for the server's side to take it: written now, it could reach the server
    // later than the limit allows, and the server is given up instead.
    void write(std::string const& line);

private:
    void ping();
    // Forgets the lines the server's side has taken, and tells whether the oldest one
    // left has waited longer than the limit.
    bool overdueUnacknowledged();
    void checkUnacknowledged();
    void checkQuiet();

    core::Scheduler& scheduler_;
    Transport& transport_;
    Keepalive const& keepalive_;
    Send send_;
    GiveUp giveUp_;
    core::Alarm quiet_;
    core::Alarm unacknowledged_;
    bool loggedIn_ = false;
    core::Time lastHeard_{};
    // When the PING went that the server has not answered yet.
    std::optional<core::Time> pingSentAt_;
    // The bytes written on this connection, and when each line written ended, for
    // the lines the server's side has not taken yet.
    struct Written {
        core::Time at;
        std::uint64_t end;
    };
    std::uint64_t written_ = 0;
    std::deque<Written> unacknowledgedLines_;
};

} // namespace irc
