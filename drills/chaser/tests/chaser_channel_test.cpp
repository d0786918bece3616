// Pellmark in a real channel: the program joins its own ngIRCd as the enemy keeper,
// and the trainee attacks from a plain IRC client.

#include "chaser_description.h"
#include "chaser_drill.h"
#include "chaser_lines.h"
#include "qt/testing/irc_play_test.h"

#include <gmock/gmock.h>

namespace chaserdrill {
namespace {

using namespace lines;

using ::testing::ElementsAre;

// Two periods of the default "3.5 sec": the keeper's arming tick and its answer.
constexpr int kKeeperMs = 7000;

using ChaserChannelTest = shell::qt::testing::IrcPlayTest<ChaserDrill, description>;

TEST_F(ChaserChannelTest, TheKeeperBlocksAShotAndTheNextAttackScoresThroughTheServer)
{
    EXPECT_EQ(drill.caption(), channel.joinedCaption("E-Keeper"));

    // The trainee's line wakes the keeper as typing it in the input line does, and
    // the keeper looks two periods later.
    ASSERT_TRUE(channel.play("approaches left goal")) << channel.error();
    EXPECT_TRUE(drill.Timer1.enabled());
    channel.advance(kKeeperMs - 1);
    EXPECT_EQ(drill.lastLine(), "(NickName)approaches left goal");
    channel.advance(1);
    ASSERT_TRUE(channel.hear("Moves to left goal")) << channel.error();

    // A shot still last when the keeper looks is blocked.
    ASSERT_TRUE(channel.play("shoots left goal")) << channel.error();
    channel.advance(kKeeperMs);
    ASSERT_TRUE(channel.hear("Blocks goal")) << channel.error();
    ASSERT_TRUE(channel.hear(kBlocked)) << channel.error();

    // Declared before the keeper looks, the score counts, and the keeper then finds
    // the verdict, not the shot.
    ASSERT_TRUE(channel.play("approaches right goal")) << channel.error();
    channel.advance(kKeeperMs);
    ASSERT_TRUE(channel.hear("Moves to right goal")) << channel.error();
    ASSERT_TRUE(channel.play("shoots right goal")) << channel.error();
    channel.advance(kKeeperMs / 2);
    EXPECT_EQ(drill.armed, 1);
    ASSERT_TRUE(channel.play("scores right")) << channel.error();
    ASSERT_TRUE(channel.hear(kScores)) << channel.error();
    channel.advance(kKeeperMs / 2);
    EXPECT_FALSE(drill.Timer1.enabled());

    EXPECT_THAT(channel.lastLines(11),
        ElementsAre(kBanner, "(NickName)approaches left goal", "(E-Keeper)Moves to left goal",
            "(NickName)shoots left goal", "(E-Keeper)Blocks goal", kBlocked, "(NickName)approaches right goal",
            "(E-Keeper)Moves to right goal", "(NickName)shoots right goal", "(NickName)scores right", kScores));
    EXPECT_THAT(channel.heard(),
        ElementsAre(kBanner, "Moves to left goal", "Blocks goal", kBlocked, "Moves to right goal", kScores));
}

} // namespace
} // namespace chaserdrill
