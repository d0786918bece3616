// The networks and channels hosted on the manual clock, each server played by the test.

#include "tests/hosting_fixture.h"

#include <gmock/gmock.h>

namespace host::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST_F(HostingTest, TheChannelsOfAServerShareItsConnectionAndEachChangeIsLoggedOnce)
{
    joinAll(configOf({{"irc.a", {"#one", "#two"}}, {"irc.b", {"#three"}}}));
    // Three channels make only two transports, one for each network, in the order of the
    // configuration: `servers[0]` is irc.a and `servers[1]` is irc.b.
    ASSERT_EQ(servers.size(), 2u);
    // Neither server has greeted yet, so no channel has asked to join.
    EXPECT_FALSE(hosting.allAsked());
    registerOn(*servers[0]);
    EXPECT_THAT(servers[0]->take(), Contains("JOIN #one,#two"));
    servers[0]->saysLine(":Practice!~p@h JOIN :#one");
    servers[0]->saysLine(":Practice!~p@h JOIN :#two");
    servers[0]->saysLine(":Bob!b@h KICK #two Practice :out");
    servers[1]->hangUp("Connection refused");
    // `ElementsAre` takes the whole log in order, so a change logged twice would fail here. The
    // lines that end in a delay are matched by their start alone.
    EXPECT_THAT(lines(),
        ElementsAre("irc.a: connecting", "irc.b: connecting", "irc.a: logged in as Practice",
            "irc.a #one: joined as Practice", "irc.a #two: joined as Practice",
            StartsWith("irc.a #two: not in the channel (kicked by Bob: out), trying again in "),
            StartsWith("irc.b: connection lost (Connection refused), reconnecting in ")));
    // A server down and a channel kicked from hold back no readiness.
    EXPECT_TRUE(hosting.allAsked());
    // Of the three channels only #one is still joined: #two was kicked from and the server of
    // #three hung up.
    ChannelCount const count = hosting.count();
    EXPECT_EQ(count.joined, 1u);
    EXPECT_EQ(count.total, 3u);
}

TEST_F(HostingTest, APrivateCommandIsAnsweredAloneAndTheStopSaysGoodbyeWithoutParting)
{
    joinAll(configOf({{"irc.a", {"#one"}}}));
    registerOn(*servers[0]);
    servers[0]->saysLine(":Practice!~p@h JOIN :#one");
    servers[0]->saysLine(":irc.test 353 Practice = #one :Practice Alice");
    // Drops what was sent while joining, so that the next `take()` holds the answer alone.
    servers[0]->take();
    servers[0]->saysLine(":Alice!a@h PRIVMSG Practice :!drills");
    EXPECT_THAT(servers[0]->take(), ElementsAre(StartsWith("NOTICE Alice :")));

    hosting.stop();
    std::vector<std::string> const goodbye = servers[0]->take();
    EXPECT_THAT(goodbye, Contains(StartsWith("QUIT ")));
    EXPECT_THAT(goodbye, Not(Contains(HasSubstr("PART"))));
    // The goodbye is already taken, so this looks only at what `clear()` itself sends after the
    // stop.
    hosting.clear();
    EXPECT_THAT(servers[0]->take(), Not(Contains(HasSubstr("PART"))));
}

} // namespace
} // namespace host::testing
