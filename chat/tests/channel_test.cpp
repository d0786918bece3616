#include "testing/fake_channel.h"
#include "testing/session.h"
#include "toolkit.h"

#include <gmock/gmock.h>

namespace shell {
namespace {

using ::testing::ElementsAre;

struct Host final : Window {
    explicit Host(Application& application) : Window(application, "Form1", {}) {}
};

// What a window joined to a channel relies on, shown with the test double that drill
// tests use: each message is an event of its own, after which the watchers settle.
TEST(ChannelTest, EachMessageIsAnEventAfterWhichTheWatchersSettle)
{
    testing::Session session;
    Host window(session.app);
    ListBox list(window, "List1", {});
    Timer watcher(window, "watcher", 1, true);
    watcher.onTick = [&] {
        if (list.count() > 0 && list.item(list.count() - 1) == "(Bob)::left::")
            list.addItem("seen");
    };
    chat::testing::FakeChannel channel(session.app.scheduler());
    channel.onMessage = [&](chat::ChannelMessage const& message) {
        list.addItem("(" + message.nick + ")" + message.text);
    };
    window.show();
    channel.arrive("Bob", "::left::");
    channel.arrive("Bob", "::up::");
    EXPECT_THAT(list.items(), ElementsAre("(Bob)::left::", "seen", "(Bob)::up::"));
    EXPECT_TRUE(channel.sameNick("bob", "BOB"));
    EXPECT_TRUE(channel.say("verdict"));
    channel.setStatus({chat::ChannelState::Reconnecting, "lost", 2});
    EXPECT_FALSE(channel.say("while lost"));
    EXPECT_THAT(channel.said, ElementsAre("verdict"));
}

} // namespace
} // namespace shell
