#pragma once

#include "timing.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace irc {

// What a line said to a channel is, for the order in which lines wait to go out: the
// referee's verdicts first, then the drill's other lines (its scripted player's
// moves), then the host's own chat, so that neither moves nor chatter hold back a
// verdict.
enum class Priority { Verdict, Drill, Chat };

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

// The lines waiting for the rate limit. Protocol lines (registration, PONG, JOIN) go
// first, in the order they came. Then the channels take turns, one line each: first
// among those with a verdict waiting, then among those with a drill's other line
// waiting, then among those with only chat waiting, so that one busy channel never
// holds back another's verdict, and a channel's moves never hold back a verdict. Chat
// never spends the burst, which stays for the drills' lines. A channel's lines wait
// at most `kMaxWaiting` deep. A drill line (a verdict or another) may carry the
// longest it may wait: one whose turn comes later is dropped, not sent, since a move
// or a verdict that late would mislead. In a full channel, drill lines past their
// longest wait make room first; otherwise a new line pushes out one of its own
// priority or lower: the newest chat line, else the oldest move, else the oldest
// verdict; a new line that finds only lines above it is refused. So chat never pushes
// out a drill line nor a move a verdict, and a long paste loses its end rather than
// its middle.
class Outbox {
public:
    using ChannelId = std::uint64_t;

    static constexpr std::size_t kMaxWaiting = 32;
    static constexpr std::size_t kPriorities = 3;

    Outbox(core::Scheduler& scheduler, RateLimit limit, std::function<void(std::string const&)> send);

    void control(std::string line);
    // Queues a line of `channel`; false when it is refused for want of room. `maxWait`
    // counts for a drill line only.
    bool text(ChannelId channel, Priority priority, std::string line, std::optional<core::Time> maxWait = std::nullopt);
    // Forgets the lines of one channel waiting, such as when the bot leaves it.
    void forget(ChannelId channel);
    // Forgets every line waiting and the cost of those sent, for a new connection.
    void reset();
    // While held, only control lines go; the channels' lines wait, their longest
    // waits running, until the hold ends.
    void holdChannels(bool hold);
    // While not charged, lines go at once and cost nothing, as a client's registration
    // goes, which every server lets through before it counts.
    void charge(bool charged) { charged_ = charged; }

    // Asked before each channel line goes, whether the channels may write now. When it
    // says no, the channels are held (as by `holdChannels(true)`) until the hold ends.
    // A control line it queues goes right after the channel line it let go, or at once
    // when it held them.
    std::function<bool()> mayWriteChannels;

    std::size_t waiting() const;
    // Lines of channels dropped or refused while waiting, as too late, for want of
    // room or when their channel was left; of them, the drill lines whose turn came
    // after their longest wait.
    std::size_t dropped() const { return dropped_; }
    std::size_t droppedLate() const { return droppedLate_; }

private:
    struct Waiting {
        std::string line;
        // Past it the line is not sent.
        core::Time deadline;
    };
    // A channel's lines of each priority, in `Priority` order.
    struct Queues {
        std::deque<Waiting> lines[kPriorities];
        std::size_t size() const { return lines[0].size() + lines[1].size() + lines[2].size(); }
    };

    void pump();
    std::optional<std::string> next(core::Time now, bool chatMayGo);
    void dropLate(Queues& queues, core::Time now);
    core::Time costOf(std::string const& line) const;

    core::Scheduler& scheduler_;
    RateLimit limit_;
    std::function<void(std::string const&)> send_;
    core::Alarm alarm_;
    // While it sends, what is queued from inside (such as by `mayWriteChannels`) waits
    // for the loop that runs.
    bool pumping_ = false;
    std::deque<std::string> control_;
    // Only channels with a line waiting.
    std::map<ChannelId, Queues> channels_;
    bool held_ = false;
    bool charged_ = true;
    // The channel that sent last; the turn passes to the next one after it.
    ChannelId lastServed_ = 0;
    // When the cost of every line sent so far is paid off.
    core::Time paidAt_{};
    std::size_t dropped_ = 0;
    std::size_t droppedLate_ = 0;
};

} // namespace irc
