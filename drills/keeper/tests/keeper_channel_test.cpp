// Wardhold in a real channel: the program joins its own ngIRCd as the enemy chaser,
// and the trainee keeps goal from a plain IRC client.

#include "keeper_description.h"
#include "keeper_drill.h"
#include "keeper_lines.h"
#include "qt/testing/irc_play_test.h"
#include "testing/drill_session.h"

#include <gmock/gmock.h>

namespace keeperdrill {
namespace {

using namespace lines;

using ::testing::ElementsAre;

enum PlayIndex { Left, Center, Right, Pass };

class KeeperChannelTest : public shell::qt::testing::IrcPlayTest<KeeperDrill, description> {
protected:
    // Lines up the play that the next start draws, then the host clicks "Start Chaser".
    void start(PlayIndex play)
    {
        shell::testing::queueChoice(session, play, 4);
        drill.Command1.click();
    }
    // Lets the play's next line come on the clock and waits until the trainee has
    // read it, the bot saying it without the chaser's name.
    void chaserSays(Timer const& timer, std::string const& text)
    {
        channel.advanceTo(*timer.due());
        ASSERT_EQ(drill.lastLine(), "(E-Chaser)" + text);
        ASSERT_TRUE(channel.hear(text)) << channel.error();
    }
};

TEST_F(KeeperChannelTest, TheTraineeGetsReadyAndBlocksTheRightGoalThroughTheServer)
{
    start(Right);
    for (char const* text : {"Reaches", "Grabs", "Approaches right goal"})
        chaserSays(drill.rightgoal, text);
    ASSERT_TRUE(channel.play("gets ready")) << channel.error();
    EXPECT_TRUE(drill.a.checked());
    chaserSays(drill.rightgoal, "Shoots right goal");
    ASSERT_TRUE(channel.play("blocks right")) << channel.error();
    EXPECT_TRUE(channel.hear(kBlocksGoal)) << channel.error();
    // The play ends on its line, and no verdict follows it.
    chaserSays(drill.rightgoal, "Scores right");
    EXPECT_EQ(drill.Command1.caption(), "Start Chaser");

    EXPECT_THAT(channel.lastLines(9),
        ElementsAre(kBanner, "(E-Chaser)Reaches", "(E-Chaser)Grabs", "(E-Chaser)Approaches right goal",
            "(NickName)gets ready", "(E-Chaser)Shoots right goal", "(NickName)blocks right", kBlocksGoal,
            "(E-Chaser)Scores right"));
    EXPECT_THAT(channel.heard(),
        ElementsAre(
            kBanner, "Reaches", "Grabs", "Approaches right goal", "Shoots right goal", kBlocksGoal, "Scores right"));
}

TEST_F(KeeperChannelTest, TheBotComesBackWhenTheServerRestartsInAPlayAndTheBlockStillCounts)
{
    start(Left);
    for (char const* text : {"Reaches", "Grabs", "Approaches left goal"})
        chaserSays(drill.leftgoal, text);
    ASSERT_TRUE(channel.play("gets ready")) << channel.error();

    ASSERT_TRUE(channel.restartServer()) << channel.error();
    // The bot's first retry comes a second after the loss, before the shot, which
    // it posts while it is still logging in: the line is lost, not sent later.
    channel.advanceTo(*drill.leftgoal.due());
    EXPECT_EQ(drill.lastLine(), "(E-Chaser)Shoots left goal");
    EXPECT_FALSE(channel.bot().status().inChannel());
    ASSERT_TRUE(channel.waitForBot()) << channel.error();
    ASSERT_TRUE(channel.hear(kBanner)) << channel.error();
    EXPECT_EQ(drill.caption(), channel.joinedCaption("E-Chaser"));

    // Ready before the server went, the keeper blocks the shot it did not hear.
    ASSERT_TRUE(channel.play("blocks left")) << channel.error();
    // Logging in again took the bot's burst, so the verdict waits its turn.
    channel.advance(300);
    EXPECT_TRUE(channel.hear(kBlocksGoal)) << channel.error();
    chaserSays(drill.leftgoal, "Scores Left");

    EXPECT_THAT(channel.lastLines(6),
        ElementsAre("(E-Chaser)Approaches left goal", "(NickName)gets ready", "(E-Chaser)Shoots left goal",
            "(NickName)blocks left", kBlocksGoal, "(E-Chaser)Scores Left"));
    EXPECT_THAT(channel.heard(), ElementsAre(kBanner, kBlocksGoal, "Scores Left"));
}

} // namespace
} // namespace keeperdrill
