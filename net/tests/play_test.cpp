// A drill played in a channel of a real ngIRCd as a program's --channel plays it: the
// drill's window on the steady clock, the bridge, and the connection over the socket,
// with a member of the channel watching. The server stops during the play and wakes.

#include "buttons.h"
#include "drill_bridge.h"
#include "drill_list.h"
#include "qt_driver.h"
#include "socket_channel.h"
#include "testing/irc_server.h"
#include "testing/irc_trainee.h"
#include "window.h"

#include <gmock/gmock.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {
namespace {

using std::chrono::milliseconds;
using testing::IrcServer;
using testing::IrcTrainee;
using testing::waitUntil;

// The time of day as the milliseconds of the steady clock, so that each line the drill
// stamps tells exactly when it was posted.
class StampingTime final : public core::TimeOfDay {
public:
    explicit StampingTime(core::Clock const& clock) : clock_(clock) {}
    std::string text() const override
    {
        return std::to_string(std::chrono::duration_cast<milliseconds>(clock_.now()).count());
    }
    std::int64_t epochMs() const override { return 0; }

private:
    core::Clock const& clock_;
};

template <class C> C* controlNamed(shell::Window& window, std::string_view name)
{
    for (shell::Control* control : window.controls())
        if (control->name() == name)
            return dynamic_cast<C*>(control);
    return nullptr;
}

// When the drill posted a line the watcher heard, from its stamp "[ms](Wisket)...".
std::optional<milliseconds> postedAt(std::string const& line, std::string const& bot)
{
    std::string const marker = " PRIVMSG #practice :[";
    std::size_t const at = line.find(marker);
    if (!line.starts_with(":" + bot + "!") || at == std::string::npos)
        return std::nullopt;
    return milliseconds(std::stoll(line.substr(at + marker.size())));
}

TEST(ChannelPlayTest, AfterTheServerStopsNoMoveReachesTheChannelThatTheDrillPostedOver2sLater)
{
    if (!IrcServer::available())
        GTEST_SKIP() << "ngircd is not installed; ./practice test installs it";
    shell::DrillDescription const* orbhunt = shell::drillNamed(practice::drills(), "orbhunt");
    if (!orbhunt)
        GTEST_SKIP() << "orbhunt is not built";
    core::SteadyClock clock;
    StampingTime timeOfDay(clock);
    core::MersenneRandom random;
    shell::Application app(clock, timeOfDay, random);
    QtDriver driver(app.scheduler());
    IrcServer server;
    ASSERT_TRUE(server.start()) << server.error();
    IrcTrainee watcher;
    ASSERT_TRUE(watcher.join(server.port(), "Watcher", "#practice"));

    std::unique_ptr<shell::PracticeWindow> window = orbhunt->makeWindow(app);
    app.dispatch([&] { window->show(); });
    std::string const bot(orbhunt->scriptedPlayer);
    auto channel = std::make_unique<SocketChannel>(
        app.scheduler(), server.address("#practice"), std::string(), irc::ConnectionConfig{.nick = bot});
    auto bridge = std::make_unique<chat::DrillBridge>(*window, channel->channel(), bot);
    ASSERT_TRUE(waitUntil([&] { return channel->channel().status().inChannel(); })) << channel->channel().description();
    // The wisket at its shortest delay, each move stamped.
    shell::ControlsDescription const& controls = orbhunt->controls;
    app.dispatch([&] {
        controlNamed<shell::CheckBox>(*window, controls.timeOption)->click();
        for (shell::DelayControl const& delay : controls.delays)
            if (delay.caption == "0.5 sec")
                controlNamed<shell::OptionButton>(*window, delay.name)->click();
        controlNamed<shell::Button>(*window, controls.startStop)->click();
    });
    ASSERT_TRUE(watcher.waitForLine([&](std::string const& line) { return postedAt(line, bot).has_value(); }));
    ASSERT_TRUE(waitUntil([&] {
        return std::ranges::count_if(
                   watcher.lines(), [&](std::string const& line) { return postedAt(line, bot).has_value(); }) >= 4;
    }));

    // Stopped until the bot has dropped moves as too late, held past the bound and
    // their longest wait: a bot writing on would be seen, and those must never come.
    milliseconds const stoppedAt = std::chrono::duration_cast<milliseconds>(clock.now());
    std::size_t const droppedBefore = channel->connection().droppedOutgoing();
    server.pause();
    ASSERT_TRUE(waitUntil([&] { return channel->connection().droppedOutgoing() >= droppedBefore + 3; }))
        << "the bot dropped " << channel->connection().droppedOutgoing() - droppedBefore
        << " moves while the server was stopped: " << channel->channel().description();
    milliseconds const wokenAt = std::chrono::duration_cast<milliseconds>(clock.now());
    std::size_t const heardBefore = watcher.lines().size();
    server.resume();
    // The play goes on: a move posted after the wake reaches the channel.
    ASSERT_TRUE(watcher.waitForLine([&](std::string const& line) {
        std::optional<milliseconds> const posted = postedAt(line, bot);
        return posted && *posted > wokenAt;
    }));
    bridge.reset();
    channel.reset();

    // What came after the wake was posted within 2 s of the stop, written into the
    // server before the bot found it silent, or posted within the drill's shortest
    // delay of the wake, held until the server answered.
    for (std::size_t i = heardBefore; i < watcher.lines().size(); ++i)
        if (std::optional<milliseconds> const posted = postedAt(watcher.lines()[i], bot)) {
            bool const beforeTheBound = *posted <= stoppedAt + milliseconds(2000);
            bool const afterTheWake = *posted >= wokenAt - milliseconds(500);
            EXPECT_TRUE(beforeTheBound || afterTheWake)
                << watcher.lines()[i] << " posted " << (*posted - stoppedAt).count() << " ms after the stop";
        }
}

} // namespace
} // namespace net
