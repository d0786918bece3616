#include "channel_leases.h"
#include "testing/session.h"

#include <gmock/gmock.h>

namespace host {
namespace {

using ::testing::ElementsAre;
using Lease = ChannelLeases::Lease;
using namespace std::chrono_literals;

// A host's leases on the manual clock, and what they made it do.
class ChannelLeasesTest : public ::testing::Test {
protected:
    ChannelLeasesTest() { leases.want({team, two}); }

    void hear(std::vector<Lease> held, std::chrono::milliseconds heldFor = 7500ms,
        std::vector<std::pair<Lease, std::string>> elsewhere = {})
    {
        session.app.scheduler().dispatch(
            [&] { leases.heard({.held = std::move(held), .heldFor = heldFor, .elsewhere = std::move(elsewhere)}); });
    }

    shell::testing::Session session;
    std::vector<std::string> done;
    std::vector<std::string> said;
    Lease const team{"irc.example.org:6697", "#team"};
    Lease const two{"irc.example.org:6697", "#two"};
    ChannelLeases leases{session.app.scheduler(), "host-a",
        {.join = [this](Lease const& lease) { done.push_back("join " + lease.channel); },
            .part = [this](Lease const& lease,
                        std::string const& why) { done.push_back("part " + lease.channel + ": " + why); },
            .log = [this](std::string const& line) { said.push_back(line); }}};
};

TEST_F(ChannelLeasesTest, AChannelIsJoinedWithItsLeaseAndPartedAsTheLeaseGoesElsewhere)
{
    hear({team}, 7500ms, {{two, "host-b"}});
    EXPECT_THAT(done, ElementsAre("join #team"));
    EXPECT_EQ(leases.servedBy(team), "host-a");
    EXPECT_EQ(leases.servedBy(two), "host-b");

    // B stopped: A takes #two as well, and renewals change nothing joined.
    hear({team, two});
    hear({team, two});
    EXPECT_THAT(done, ElementsAre("join #team", "join #two"));

    // A renewal that finds #team held by another (after a lapse this host did not see).
    hear({two}, 7500ms, {{team, "host-b"}});
    EXPECT_THAT(done, ElementsAre("join #team", "join #two", "part #team: its lease went to another host"));
    EXPECT_FALSE(leases.serves(team));

    // A reload that drops #two leaves it at once.
    session.app.scheduler().dispatch([&] { leases.want({team}); });
    EXPECT_THAT(done.back(), "part #two: the channel is no longer in the configuration");
}

TEST_F(ChannelLeasesTest, WithoutARenewalEveryChannelIsLeftWhenItsLeaseEndsAndJoinedAgainOnceRenewed)
{
    hear({team, two}, 7500ms);
    done.clear();
    // The database stops answering: what was held stays until its end, and not longer.
    session.clock.advance(3000);
    session.app.scheduler().dispatch([&] { leases.heard({.reached = false}); });
    session.clock.advance(4499);
    EXPECT_TRUE(done.empty());
    session.clock.advance(1);
    EXPECT_THAT(done,
        ElementsAre(
            "part #team: its lease could not be renewed in time", "part #two: its lease could not be renewed in time"));
    EXPECT_FALSE(leases.servedBy(team));

    done.clear();
    hear({team, two}, 7500ms);
    EXPECT_THAT(done, ElementsAre("join #team", "join #two"));
    // Each renewal moves the end.
    session.clock.advance(7000);
    hear({team, two}, 7500ms);
    session.clock.advance(7000);
    EXPECT_THAT(done, ElementsAre("join #team", "join #two"));
}

// The log names the host that serves a channel as it changes, not at each renewal.
TEST_F(ChannelLeasesTest, TheLogSaysWhoServesAChannelOnceForEachHolder)
{
    hear({}, 7500ms, {{team, "host-b"}});
    hear({}, 7500ms, {{team, "host-b"}});
    hear({}, 7500ms, {{team, "host-c"}});
    hear({team}, 7500ms);
    hear({team}, 7500ms);
    EXPECT_THAT(said,
        ElementsAre("irc.example.org:6697 #team: served by host-b", "irc.example.org:6697 #team: served by host-c",
            "irc.example.org:6697 #team: served by host-a, which took its lease"));
}

} // namespace
} // namespace host
