#pragma once

// A drill's practice window joined to a channel of its own ngIRCd, as `--channel`
// joins a program's, for tests that play whole sessions through the network. The
// window plays on a session of the manual clock and the bot is the IRC connection over
// the real socket on the session's scheduler: the drill's countdowns and the bot's
// own alarms (its rate limit, its retries) move only when the test moves the clock,
// while the network's events come through Qt's event loop, which every wait runs. The
// trainee plays from a plain socket client under the nickname box's text.

#include "drill_bridge.h"
#include "practice_window.h"
#include "socket_channel.h"
#include "testing/irc_server.h"
#include "testing/irc_trainee.h"
#include "testing/session.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell::qt::testing {

using net::testing::IrcServer;
using net::testing::IrcTrainee;
using net::testing::waitUntil;

class IrcPlay {
public:
    static constexpr char const* kChannel = "#practice";

    // Made after the window, so that the bot goes before the window it feeds, as in
    // the programs.
    IrcPlay(shell::testing::Session& session, PracticeWindow& window, std::string scriptedPlayer,
        IrcServer::Options options = {});
    ~IrcPlay();
    IrcPlay(IrcPlay const&) = delete;
    IrcPlay& operator=(IrcPlay const&) = delete;

    // Starts the server, joins the trainee and then the bot, and waits until the
    // trainee has read the banner that the bot says on joining; false with `error()`
    // saying why when any of it fails.
    bool start(std::string const& nick = {});
    bool startServer();
    // Connects a new trainee under the nickname box's text and joins it to the
    // channel; the one before, if any, goes.
    bool joinTrainee();
    // Joins the window to the channel with the bot under `nick` (the scripted
    // player's name when empty), shows the window and waits for the bot. Once the
    // window has closed, the bot quits, as in the programs.
    bool joinBot(std::string const& nick = {});
    // Runs the event loop until the bot is in the channel with no line waiting. While
    // lines wait for its rate limit, it moves the clock on to the next countdown or
    // alarm, as time would pass for the bot; so it is for moments when the drill has
    // nothing due that matters.
    bool waitForBot();
    // Stops the server, waits until the bot has lost it, starts it again on the same
    // port and joins a new trainee. The bot comes back at its retry, an alarm on the
    // scheduler's clock: the test moves the clock on and then calls `waitForBot()`.
    bool restartServer();
    std::string const& error() const { return error_; }

    // The trainee says `line` and the event loop runs until the window has it.
    bool play(std::string const& line);
    // Runs the event loop until the trainee has read `text` from the bot, looking at
    // the lines that came since the last such wait.
    bool hear(std::string const& text);
    // What the bot has said to the channel, in order, as the trainee read it.
    std::vector<std::string> heard() const;
    // The last `n` lines of the window's transcript.
    std::vector<std::string> lastLines(std::size_t n) const;
    // Moves the manual clock on by `ms`, or up to `due`.
    void advance(int ms) { session_.clock.advance(ms); }
    void advanceTo(Time due);

    // The window's caption once the bot has joined as `nick`.
    std::string joinedCaption(std::string const& nick) const
    {
        return caption_ + " - " + kChannel + " on 127.0.0.1:" + std::to_string(server_.port()) + ": joined as " + nick;
    }

    IrcServer& server() { return server_; }
    net::MembershipChannel& bot() { return channel_->channel(); }
    IrcTrainee& trainee() { return *trainee_; }
    // How many messages of the channel have reached the window.
    std::size_t arrived() const { return arrived_; }

private:
    bool fail(std::string why);

    shell::testing::Session& session_;
    PracticeWindow& window_;
    std::string scriptedPlayer_;
    // The window's own caption, before the bot joins.
    std::string caption_;
    IrcServer server_;
    std::unique_ptr<IrcTrainee> trainee_;
    std::unique_ptr<net::SocketChannel> channel_;
    std::unique_ptr<chat::DrillBridge> bridge_;
    std::size_t arrived_ = 0;
    std::string error_;
};

} // namespace shell::qt::testing
