#pragma once

#include "timing.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace irc {

// How fast lines may go to the server. A line costs `interval`, or `perByte` for
// each of its bytes when that is more; lines go out at once while the cost of those
// sent lately stays within `burst` lines' worth, and wait otherwise.
//
// Measured against ngIRCd 26.1 with its default settings, on loopback, one client
// sending to a channel and another reading it: up to three lines at once are
// relayed at once, a fourth in the same read is held for a second (it handles three
// commands a read and then pauses the connection for a second); 40-byte lines at 6
// a second, 70-byte ones at 4 and 500-byte ones at 2 went through without delay,
// while 70-byte lines at 8 a second fell 14 s behind within 10 s. It never
// disconnected a flooding client, it only fell behind. The defaults keep below all
// of that: three at once, then one every 300 ms, and 2 ms a byte for long lines
// (a full 512-byte line every second). Servers that follow the oldest flood rule
// (one line every 2 s after five) hold the bot's lines back rather than drop it,
// and the bot never has more than three lines in flight beyond what they allow.
struct RateLimit {
    int burst = 3;
    std::chrono::milliseconds interval{300};
    std::chrono::microseconds perByte{2000};
};

// The lines waiting for the rate limit. Control lines (registration, PONG, JOIN) go
// before chat lines. Chat lines wait at most `kMaxChat` deep; beyond that the oldest
// one is dropped, since a line that late would mislead.
class Outbox {
public:
    static constexpr std::size_t kMaxChat = 32;

    Outbox(core::Scheduler& scheduler, RateLimit limit, std::function<void(std::string const&)> send);

    void control(std::string line);
    void chat(std::string line);
    // Forgets the chat lines waiting, such as when the bot leaves the channel.
    void dropChat();
    // Forgets every line waiting and the cost of those sent, for a new connection.
    void reset();

    std::size_t waiting() const { return control_.size() + chat_.size(); }
    std::size_t droppedChat() const { return droppedChat_; }

private:
    void pump();
    core::Time costOf(std::string const& line) const;

    core::Scheduler& scheduler_;
    RateLimit limit_;
    std::function<void(std::string const&)> send_;
    core::Alarm alarm_;
    std::deque<std::string> control_;
    std::deque<std::string> chat_;
    // When the cost of every line sent so far is paid off.
    core::Time paidAt_{};
    std::size_t droppedChat_ = 0;
};

} // namespace irc
