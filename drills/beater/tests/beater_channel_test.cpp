// Vorlash in a real channel: the program joins its own ngIRCd as the player the
// crassle is hit at, and the trainee beats from a plain IRC client.

#include "beater_drill.h"
#include "qt/testing/drill_channel.h"

#include <gmock/gmock.h>

namespace beaterdrill {
namespace {

using shell::qt::testing::DrillChannel;
using ::testing::ElementsAre;

constexpr char const* kBanner = "------ Welcome To Vorlash - Qorvane -------";
constexpr char const* kDodge = "(W-Player-Postion)Dodges Crassle";
constexpr char const* kHits = "----- CRASSLE HITS PLAYER -----";
constexpr char const* kMisses = "----- CRASSLE MISSES PLAYER -----";

class BeaterChannelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(channel.start()) << channel.error(); }

    shell::testing::Session session;
    BeaterDrill drill{session.app};
    DrillChannel channel{session, drill, "W-Player-Postion"};
};

TEST_F(BeaterChannelTest, AConfirmedHitAndAnUnconfirmedOneAreJudgedThroughTheServer)
{
    // The player's name is longer than the server allows a nickname; the bot takes
    // what fits, and its lines are still the player's.
    EXPECT_EQ(drill.caption(),
        "Vorlash V1.0 - Qorvane  - #practice on 127.0.0.1:" + std::to_string(channel.server().port()) +
            ": joined as W-Player-");

    ASSERT_TRUE(channel.play("hits crassle at Bob arm")) << channel.error();
    EXPECT_TRUE(drill.Check.checked());
    ASSERT_TRUE(channel.play("hits Bob arm")) << channel.error();
    EXPECT_FALSE(drill.Check.checked());
    // The first throw after start waits two periods of the default 4000 ms.
    channel.advance(7999);
    EXPECT_EQ(drill.lastLine(), "(NickName)hits Bob arm");
    channel.advance(1);
    ASSERT_TRUE(channel.hear("Dodges Crassle")) << channel.error();
    ASSERT_TRUE(channel.hear(kHits)) << channel.error();

    // A follow-up that comes after the dodge is too late.
    ASSERT_TRUE(channel.play("hits crassle at Ann head")) << channel.error();
    channel.advance(4000);
    ASSERT_TRUE(channel.hear("Dodges Crassle")) << channel.error();
    ASSERT_TRUE(channel.hear(kMisses)) << channel.error();
    ASSERT_TRUE(channel.play("hits Ann head")) << channel.error();
    channel.advance(4000);

    EXPECT_THAT(channel.lastLines(9),
        ElementsAre(kBanner, "(NickName)hits crassle at Bob arm", "(NickName)hits Bob arm", kDodge, kHits,
            "(NickName)hits crassle at Ann head", kDodge, kMisses, "(NickName)hits Ann head"));
    EXPECT_THAT(channel.heard(), ElementsAre(kBanner, "Dodges Crassle", kHits, "Dodges Crassle", kMisses));
}

} // namespace
} // namespace beaterdrill
