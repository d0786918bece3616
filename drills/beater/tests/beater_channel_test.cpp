// Vorlash in a real channel: the program joins its own ngIRCd as the player the
// crassle is hit at, and the trainee beats from a plain IRC client.

#include "beater_description.h"
#include "beater_drill.h"
#include "beater_lines.h"
#include "qt/testing/irc_play_test.h"

#include <gmock/gmock.h>

namespace beaterdrill {
namespace {

using namespace lines;

using ::testing::ElementsAre;

using BeaterChannelTest = shell::qt::testing::IrcPlayTest<BeaterDrill, description>;

TEST_F(BeaterChannelTest, AConfirmedHitAndAnUnconfirmedOneAreJudgedThroughTheServer)
{
    // The player's name is longer than the server allows a nickname; the bot takes
    // what fits, and its lines are still the player's.
    EXPECT_EQ(drill.caption(), channel.joinedCaption("W-Player-"));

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
