// A reload of the configuration on the manual clock, each server played by the test.

#include "reload.h"
#include "tests/hosting_fixture.h"

#include <gmock/gmock.h>

namespace host::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Plays reloads against a host already settled in irc.a #one. SetUp brings it there and empties
// what was sent and logged, so each test sees only what its own reloads cause. A reload that is
// taken leaves its configuration in `running`, and the next one is compared with that.
class ReloadTest : public HostingTest {
protected:
    void SetUp() override
    {
        running = configOf({{"irc.a", {"#one"}}});
        joinAll(running);
        registerOn(*servers[0]);
        // The server's echo of the JOIN puts the bot in #one, so a later reload has a channel to
        // part.
        servers[0]->saysLine(":Practice!~p@h JOIN :#one");
        servers[0]->take();
        logged.clear();
    }

    // `next` is taken by value, so a test can pass its own Config and go on using it.
    bool reloadWith(Config next)
    {
        why.clear();
        bool const taken = reload(
            hosting, running, std::move(next), "host.toml",
            [this](std::string const& text, Priority priority) { logged.emplace_back(text, priority); }, why);
        // The clock moves after a refusal too, so work a refused reload had wrongly scheduled
        // within that time would show.
        session.clock.advance(1000);
        return taken;
    }

    Config running;
    std::string why;
};

TEST_F(ReloadTest, AChannelReplacedKeepsItsConnectionAndANetworkLeftWithNoneIsEnded)
{
    ASSERT_TRUE(reloadWith(configOf({{"irc.a", {"#two"}}})));
    EXPECT_THAT(servers[0]->take(), ElementsAre("PART #one", "JOIN #two"));
    EXPECT_EQ(servers.size(), 1u);
    EXPECT_THAT(lines(), ElementsAre("reloaded host.toml: joined irc.a #two; parted irc.a #one"));

    logged.clear();
    // Starts from irc.a #two, which the first reload left, hence PART #two.
    ASSERT_TRUE(reloadWith(configOf({{"irc.b", {"#three"}}})));
    EXPECT_THAT(servers[0]->take(), ElementsAre("PART #two", "QUIT :practice over"));
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_THAT(lines(),
        ElementsAre("irc.a: no channel left, disconnecting", "irc.b: connecting",
            "reloaded host.toml: joined irc.b #three; parted irc.a #two"));
    EXPECT_EQ(running.networks.at(0).server.host, "irc.b");
}

TEST_F(ReloadTest, ANewNetworksPasswordThatCannotBeReadRefusesItWholeAndALoginChangeWaitsForAStart)
{
    Config next = configOf({{"irc.a", {"#one", "#new"}}, {"irc.c", {"#x"}, "/no/such"}});
    // Set by hand, since configOf reads no file; the refusal quotes it as host.toml:7.
    next.networks[1].passwordFileLine = 7;
    EXPECT_FALSE(reloadWith(next));
    EXPECT_EQ(why,
        "host.toml:7: network.password_file: '/no/such' (the password of irc.c) cannot be read: No "
        "such file or directory");
    // Not even #new on irc.a is joined, though only irc.c is at fault.
    EXPECT_THAT(servers[0]->take(), IsEmpty());
    EXPECT_EQ(servers.size(), 1u);
    EXPECT_THAT(logged, IsEmpty());
    EXPECT_EQ(running.networks.size(), 1u);

    next = configOf({{"irc.a", {"#one"}}, {"irc.c", {"#x"}, "/run/pass"}});
    next.networks[0].nick = "Coach";
    ASSERT_TRUE(reloadWith(next));
    EXPECT_THAT(logged,
        Contains(std::pair<std::string, Priority>(
            "irc.a: the login changes when drillhost starts again", Priority::Notice)));
    ASSERT_EQ(servers.size(), 2u);
    servers[1]->accept();
    servers[1]->saysLine(":irc.test CAP * LS :multi-prefix");
    EXPECT_THAT(servers[1]->take(), Contains("PASS sesame"));
}

} // namespace
} // namespace host::testing
