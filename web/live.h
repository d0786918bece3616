#pragma once

// What reaches the open pages while they are open: the host publishes the shown
// channels' state and hands over every attempt as its verdict falls, and each open
// page's stream takes what concerns it as Server-Sent Events. The host's side never
// waits: it takes a lock only to swap a snapshot or append to a stream's text, and a
// stream that falls too far behind is closed rather than grown (its page reconnects).

#include "view.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace web {

// Which events an open page wants: those of one place, of one trainee there, or,
// with neither, those of every shown channel.
struct Interest {
    std::optional<record::Place> place;
    std::optional<std::string> trainee;
};

// The text of one open page's stream, written by the host and read by the server.
class Stream {
public:
    // The most text that waits for a slow reader before its stream is closed.
    static constexpr std::size_t kLongestWait = 64 * 1024;

    Stream(Interest interest, std::function<void()> wake) : interest_(std::move(interest)), wake_(std::move(wake)) {}

    // Moves up to `max` bytes of the text that waits into `buffer` and tells how
    // many. With none waiting, `suspend` runs under the stream's lock and the next
    // text wakes the reader; nothing is returned once the stream has ended.
    struct Taken {
        std::size_t bytes = 0;
        bool ended = false;
    };
    Taken take(char* buffer, std::size_t max, std::function<void()> const& suspend);
    // Appends an event's text and wakes a waiting reader.
    void push(std::string_view text);
    // Ends the stream: its reader is woken and takes the end.
    void end();
    bool ended() const;
    Interest const& interest() const { return interest_; }

private:
    Interest const interest_;
    std::function<void()> const wake_;
    mutable std::mutex mutex_;
    std::string waiting_;
    bool suspended_ = false;
    bool ended_ = false;
};

class Live {
public:
    explicit Live(shell::DrillList drills) : drills_(drills) {}

    // --- the host's side, on its event loop ---

    // The shown channels as they stand now; each open page hears of the channels
    // whose state changed.
    void publish(Community now);
    // An attempt just made in a shown channel (its network and channel set).
    void attempt(shell::Attempt const& attempt);

    // --- the pages' side ---

    std::shared_ptr<Community const> now() const;
    // A stream for an open page, which begins with a retry delay for its browser; none
    // when `limit` streams are open already.
    std::shared_ptr<Stream> open(Interest interest, std::function<void()> wake, std::size_t limit);
    void close(Stream const& stream);
    // Writes a comment into every stream, so that a proxy keeps it open and a
    // reader that has gone is found out.
    void ping();
    // Ends every stream.
    void endAll();
    std::size_t streams() const;

private:
    shell::DrillList const drills_;
    mutable std::mutex mutex_;
    std::shared_ptr<Community const> now_ = std::make_shared<Community const>();
    std::vector<std::shared_ptr<Stream>> streams_;
};

// The stream's events, as the page's script reads them.
std::string stateEvent(ChannelNow const& channel);
std::string attemptEvent(AttemptRow const& row);

} // namespace web
