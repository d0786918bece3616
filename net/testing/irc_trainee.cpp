/*
 * Drives a raw IRC client for tests on Qt's event loop. While a wait runs that loop, arriving
 * bytes reach read(), which cuts them into lines, answers the server's pings and appends each line
 * to lines_. The waits then test those lines from looked_ onward, an index they share, so the
 * order in which a test awaits things matters. logIn() comes before the rest: it opens the socket
 * and sets the nick and channel that later calls build their commands and matches from.
 */
#include "testing/irc_trainee.h"

#include <QTest>

#include <algorithm>
#include <cstdio>

namespace net::testing {

bool waitUntil(std::function<bool()> const& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

IrcTrainee::IrcTrainee()
{
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { read(); });
}

bool IrcTrainee::join(std::uint16_t port, std::string const& nick, std::string const& channel)
{
    return logIn(port, nick, {channel}) &&
        waitForLineOf([](std::string const& line) { return line.find(" 366 ") != std::string::npos; }, kWaitMs,
            "the end of " + channel + "'s names (366)");
}

bool IrcTrainee::logIn(std::uint16_t port, std::string const& nick, std::vector<std::string> const& channels)
{
    nick_ = nick;
    channel_ = channels.empty() ? std::string() : channels.front();
    socket_.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([this] { return connected(); }))
        return false;
    // Each trainee is a person of their own, as the host's limits count them by
    // user@host.
    sendRaw("NICK " + nick + "\r\nUSER " + nick + " 0 * :Trainee\r\n");
    // An IRC server takes JOIN only from a registered client, so the joins are held until the
    // welcome has come.
    if (!waitForLineOf([](std::string const& line) { return line.find(" 001 ") != std::string::npos; }, kWaitMs,
            "the server's welcome (001)"))
        return false;
    for (std::string const& channel : channels)
        sendRaw("JOIN " + channel + "\r\n");
    return true;
}

bool IrcTrainee::waitForJoined(std::string const& channel)
{
    // The end of the channel's names, which follows the join: ":server 366 NICK #channel :End ...".
    std::string const end = " 366 " + nick_ + " " + channel + " ";
    // Searches all lines from the first and leaves looked_ alone, so several channels can be
    // checked in any order, even after another wait has passed their lines. The spaces around the
    // name keep "#a" from matching "#ab".
    return waitUntil([&] {
        return std::any_of(
            lines_.begin(), lines_.end(), [&](std::string const& line) { return line.find(end) != std::string::npos; });
    });
}

bool IrcTrainee::unthrottle(std::string const& name, std::string const& password)
{
    sendRaw("OPER " + name + " " + password + "\r\n");
    if (!waitForLineOf([](std::string const& line) { return line.find(" 381 ") != std::string::npos; }, kWaitMs,
            "the server's word that it is an operator (381)"))
        return false;
    // The mode is asked for only after 381, since it depends on the operator status that OPER
    // gives.
    sendRaw("MODE " + nick_ + " +F\r\n");
    return waitForLine([this](std::string const& line) {
        return line.find(" MODE " + nick_) != std::string::npos && line.find('F') != std::string::npos;
    });
}

void IrcTrainee::sendRaw(std::string_view bytes)
{
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void IrcTrainee::say(std::string_view text)
{
    sayIn(channel_, text);
}

void IrcTrainee::sayIn(std::string const& channel, std::string_view text)
{
    sendRaw("PRIVMSG " + channel + " :" + std::string(text) + "\r\n");
}

bool IrcTrainee::waitForLine(std::function<bool(std::string const&)> const& test, int timeoutMs)
{
    return waitForLineOf(test, timeoutMs, "the line it awaited");
}

bool IrcTrainee::waitForLineOf(
    std::function<bool(std::string const&)> const& test, int timeoutMs, std::string const& awaited)
{
    std::size_t const from = looked_;
    if (waitUntil(
            [&] {
                // Each line is used up as it is tested, whether it passes or not. If A and B have
                // come and a test awaits B, looked_ becomes 2, and a later wait for A sees only
                // newer lines.
                while (looked_ < lines_.size())
                    if (test(lines_[looked_++]))
                        return true;
                return false;
            },
            timeoutMs))
        return true;
    // A bound reached fails the test; this tells what was awaited and what came instead.
    constexpr std::size_t kShown = 20;
    std::fprintf(stderr, "trainee %s: %s did not come within %d ms; %zu lines came meanwhile%s\n", nick_.c_str(),
        awaited.c_str(), timeoutMs, lines_.size() - from, lines_.size() - from > kShown ? ", the last of them:" : ":");
    // Prints at most the last 20 lines, and none from before this wait: with 50 lines, it starts
    // at 30 if the wait began at 10, and at 45 if it began at 45. The size check keeps the
    // unsigned subtraction from wrapping.
    for (std::size_t i = std::max(from, lines_.size() > kShown ? lines_.size() - kShown : 0); i < lines_.size(); ++i)
        std::fprintf(stderr, "  %s\n", lines_[i].c_str());
    return false;
}

bool IrcTrainee::waitForMessage(std::string const& from, std::string const& text, int timeoutMs)
{
    return waitForMessageIn(channel_, from, text, timeoutMs);
}

bool IrcTrainee::waitForMessageIn(
    std::string const& channel, std::string const& from, std::string const& text, int timeoutMs)
{
    std::string const ending = " PRIVMSG " + channel + " :" + text;
    return waitForLineOf(
        [&](std::string const& line) {
            // Anchoring both ends makes the match exact: "!" ends the nick, and text "left" does
            // not match "left turn". The length check comes first so that the subtraction cannot
            // wrap.
            return line.rfind(":" + from + "!", 0) == 0 && line.size() >= ending.size() &&
                line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
        },
        timeoutMs, "\"" + text + "\" from " + from + " in " + channel);
}

void IrcTrainee::read()
{
    // TCP may split a line anywhere, so an unfinished tail stays here for the next read: "PING
    // :a\r\nNOT" yields one line and keeps "NOT".
    pending_ += socket_.readAll().toStdString();
    for (std::size_t end = pending_.find("\r\n"); end != std::string::npos; end = pending_.find("\r\n")) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 2);
        if (line.rfind("PING ", 0) == 0)
            sendRaw("PONG " + line.substr(5) + "\r\n");
        // Runs before the line is moved into lines_, which leaves it empty here; a callback that
        // reads lines() does not find the current line yet.
        if (onLine)
            onLine(line);
        lines_.push_back(std::move(line));
    }
}

} // namespace net::testing
