#pragma once

// A trainee in a test: a plain socket client that logs in with raw lines, says what
// the test gives it, byte for byte, and keeps every line the server sends it. Its
// waits run Qt's event loop until their condition holds, bounded by a timeout, since
// it talks to a real server.

#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace net::testing {

class IrcTrainee {
public:
    // Generous: a real server on a loaded machine.
    static constexpr int kWaitMs = 30'000;

    IrcTrainee();

    // Connects, registers as `nick` and joins `channel`; false when any of it fails
    // within the wait.
    bool join(std::uint16_t port, std::string const& nick, std::string const& channel);
    // Connects and registers as `nick`, and asks to join `channels` (the first is the
    // one say() speaks to) without waiting, so that several trainees join at once:
    // the server makes a new client wait a second before it joins.
    bool logIn(std::uint16_t port, std::string const& nick, std::vector<std::string> const& channels);
    // Until the server has said that `channel` is joined.
    bool waitForJoined(std::string const& channel);
    // Becomes a server operator and lifts the flood limits off itself.
    bool unthrottle(std::string const& name, std::string const& password);

    // Sends exactly `bytes`.
    void sendRaw(std::string_view bytes);
    // Says `text` to the channel it joined, or to `channel`.
    void say(std::string_view text);
    void sayIn(std::string const& channel, std::string_view text);

    // Runs the event loop until a line from the server passes `test`, looking at the
    // lines that came since the last such wait; false when none does in time.
    bool waitForLine(std::function<bool(std::string const&)> const& test, int timeoutMs = kWaitMs);
    // Until a message to the channel (or to `channel`) from `from` with exactly `text` comes.
    bool waitForMessage(std::string const& from, std::string const& text, int timeoutMs = kWaitMs);
    bool waitForMessageIn(
        std::string const& channel, std::string const& from, std::string const& text, int timeoutMs = kWaitMs);

    // Sees every line from the server as it comes, before any wait looks at it, so
    // that a test can answer a drill's lines in several channels at once.
    std::function<void(std::string const&)> onLine;

    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    std::vector<std::string> const& lines() const { return lines_; }

private:
    void read();
    // As waitForLine(), and on reaching the bound writes to standard error what it
    // awaited and the lines that came instead.
    bool waitForLineOf(std::function<bool(std::string const&)> const& test, int timeoutMs, std::string const& awaited);

    QTcpSocket socket_;
    std::string nick_;
    std::string channel_;
    std::string pending_;
    std::vector<std::string> lines_;
    std::size_t looked_ = 0;
};

// Runs the event loop until `condition` holds or `timeoutMs` passes; tells which.
bool waitUntil(std::function<bool()> const& condition, int timeoutMs = IrcTrainee::kWaitMs);

} // namespace net::testing
