/*
 * Drives a practice window, its bot and a trainee client through a real server, and reports
 * trouble as false plus a stored reason. What the trainee says travels through the server to the
 * bot's channel, where a counting wrapper passes it on to the window; replies are read back from
 * the trainee's socket. Calls that use the bot or the trainee need the matching join first, since
 * it creates the object they work on.
 */
#include "qt/testing/irc_play.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>

namespace shell::qt::testing {

IrcPlay::IrcPlay(
    shell::testing::Session& session, PracticeWindow& window, std::string scriptedPlayer, IrcServer::Options options)
    : session_(session), window_(window), scriptedPlayer_(std::move(scriptedPlayer)), caption_(window.caption()),
      server_(std::move(options))
{
}

// The bot says goodbye to the server before the server stops.
IrcPlay::~IrcPlay()
{
    // The handler captures `this`, and the session outlives this object, so a later quit must not
    // find it.
    session_.app.onQuit = nullptr;
    bridge_.reset();
    channel_.reset();
}

// Being false itself, it can end a chain such as `step() || fail(...)`, whose message is built
// only when the step failed.
bool IrcPlay::fail(std::string why)
{
    error_ = std::move(why);
    return false;
}

bool IrcPlay::start(std::string const& nick)
{
    // The trainee goes first so that it is in the channel when the bot says its banner.
    return startServer() && joinTrainee() && joinBot(nick);
}

bool IrcPlay::startServer()
{
    if (!IrcServer::available())
        return fail("ngircd is not installed; ./practice test installs it");
    return server_.start() || fail(server_.error());
}

bool IrcPlay::joinTrainee()
{
    // The assignment destroys the earlier trainee before the new one joins under the nickname.
    trainee_ = std::make_unique<IrcTrainee>();
    return trainee_->join(server_.port(), window_.nickname(), kChannel) ||
        fail("the trainee could not join: " + server_.output());
}

bool IrcPlay::joinBot(std::string const& nick)
{
    // The old bridge refers to the old channel, so it must go before that channel is replaced
    // below.
    bridge_.reset();
    // The manual clock leaps past the server's answers, which come in real time: the
    // bot would find the server silent for as long as a test advances it.
    irc::Keepalive keepalive;
    keepalive.heardWithin = keepalive.pingWhileWriting = std::chrono::hours(1);
    channel_ = std::make_unique<net::SocketChannel>(session_.app.scheduler(), server_.address(kChannel), std::string(),
        irc::ConnectionConfig{.nick = nick.empty() ? scriptedPlayer_ : nick, .keepalive = keepalive});
    bridge_ = std::make_unique<chat::DrillBridge>(window_, channel_->channel(), scriptedPlayer_);
    // Counts what reaches the window, without changing what the window does with it.
    chat::Channel& channel = channel_->channel();
    // The capture takes the present handler out before the assignment replaces it, so the wrapper
    // forwards to that one and not to itself.
    channel.onMessage = [this, toWindow = std::move(channel.onMessage)](chat::ChannelMessage const& message) {
        ++arrived_;
        toWindow(message);
    };
    // As in the programs, the bot says goodbye to the server once the last window has
    // closed.
    session_.app.onQuit = [this] {
        if (channel_)
            channel_->connection().stop();
    };
    if (!window_.isOpen())
        window_.show();
    if (!waitForBot())
        return false;
    // The window shows the banner first; the bot says it on joining.
    return !trainee_ || hear(window_.transcript().item(0)) || fail("the trainee did not read the banner");
}

bool IrcPlay::waitForBot()
{
    QDeadlineTimer const deadline(IrcTrainee::kWaitMs);
    irc::Connection const& connection = channel_->connection();
    auto const done = [&] { return bot().status().inChannel() && connection.waitingOutgoing() == 0; };
    while (!done()) {
        if (connection.waitingOutgoing() > 0) {
            // With the next alarm due in 2000 ms the clock jumps 2000 at once; with none, or one
            // due now, it still moves 1 ms.
            session_.clock.advance(std::max(1, session_.clock.nextDueDelay().value_or(1)));
            continue;
        }
        auto const remaining = static_cast<int>(deadline.remainingTime());
        // Newly queued lines end the wait too, because only moving the manual clock can release
        // them.
        if (remaining <= 0 || !waitUntil([&] { return done() || connection.waitingOutgoing() > 0; }, remaining))
            return fail("the bot did not join: " + bot().description());
    }
    return true;
}

bool IrcPlay::restartServer()
{
    server_.stop();
    // Restarting sooner could leave the bot still reporting the lost connection as joined.
    if (!waitUntil([this] { return bot().status().state == chat::ChannelState::Reconnecting; }))
        return fail("the bot did not notice the server stop: " + bot().description());
    return startServer() && joinTrainee();
}

bool IrcPlay::play(std::string const& line)
{
    // Taken before speaking: from 4, the wait ends once the count passes 4.
    std::size_t const before = arrived_;
    trainee_->say(line);
    return waitUntil([&] { return arrived_ > before; }) || fail("the window did not get \"" + line + "\"");
}

bool IrcPlay::hear(std::string const& text)
{
    return trainee_->waitForMessage(bot().nick(), text) || fail("the trainee did not read \"" + text + "\"");
}

std::vector<std::string> IrcPlay::heard() const
{
    std::string const source = ":" + channel_->channel().nick() + "!";
    std::string const said = std::string(" PRIVMSG ") + kChannel + " :";
    std::vector<std::string> texts;
    for (std::string const& line : trainee_->lines()) {
        std::size_t const at = line.find(said);
        // The first space must start the command, so a message that merely quotes such text is not
        // matched. `:Wisket!u@h PRIVMSG #practice :up` yields `up`.
        if (line.starts_with(source) && at != std::string::npos && line.find(' ') == at)
            texts.push_back(line.substr(at + said.size()));
    }
    return texts;
}

std::vector<std::string> IrcPlay::lastLines(std::size_t n) const
{
    std::vector<std::string> const& items = window_.transcript().items();
    // Asking for 5 of 3 lines gives all 3.
    return {items.end() - static_cast<std::ptrdiff_t>(std::min(n, items.size())), items.end()};
}

void IrcPlay::advanceTo(Time due)
{
    // Rounding up keeps the clock from stopping short of `due`; a moment already past counts as 0.
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(due - session_.clock.now());
    session_.clock.advance(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
}

} // namespace shell::qt::testing
