// Orbhunt in a real channel: the program joins its own ngIRCd as the wisket, and the
// trainee plays from a plain IRC client.

#include "catch_description.h"
#include "catch_drill.h"
#include "catch_lines.h"
#include "qt/testing/irc_play_test.h"
#include "testing/drill_session.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace catchdrill {
namespace {

using namespace lines;

using net::testing::IrcTrainee;
using ::testing::ElementsAre;

enum Move { Up, Down, Left, Right };

class CatchChannelTest : public shell::qt::testing::IrcPlayTest<CatchDrill, description> {
protected:
    // Lines up the wisket's next move, lets it fly on the clock and waits until the
    // trainee has read it.
    void wisketMoves(Move move)
    {
        shell::testing::queueChoice(session, move, 7);
        channel.advanceTo(*drill.Timer1.due());
        ASSERT_TRUE(channel.hear(drill.List2.item(move))) << channel.error();
    }
};

TEST_F(CatchChannelTest, TheTraineeFollowsThreeMovesAndCatchesTheWisketThroughTheServer)
{
    EXPECT_EQ(drill.caption(), channel.joinedCaption("Wisket"));
    drill.Command1.click();
    for (Move move : {Up, Left, Down}) {
        wisketMoves(move);
        ASSERT_TRUE(channel.play(drill.List2.item(move))) << channel.error();
    }
    EXPECT_EQ(drill.streak, 3);
    ASSERT_TRUE(channel.play("::catches::")) << channel.error();
    EXPECT_TRUE(channel.hear(kCatches));
    EXPECT_TRUE(channel.hear(kCaught));
    EXPECT_THAT(channel.lastLines(10),
        ElementsAre(kBanner, "(Wisket)::up::", "(NickName)::up::", "(Wisket)::left::", "(NickName)::left::",
            "(Wisket)::down::", "(NickName)::down::", "(NickName)::catches::", kCatches, kCaught));

    // The host's own line is the bot's plain chat, and not judged.
    shell::testing::enter(drill.Text1, "well caught");
    // Chat spends none of the burst: it waits until the lines sent are paid off, the
    // last move and the verdict's two lines, 300 ms each.
    channel.advance(900);
    EXPECT_TRUE(channel.hear("well caught"));
    EXPECT_EQ(drill.lastLine(), "(Wisket)well caught");
    // The trainee's lines are not said back to the channel.
    EXPECT_THAT(
        channel.heard(), ElementsAre(kBanner, "::up::", "::left::", "::down::", kCatches, kCaught, "well caught"));
}

TEST_F(CatchChannelTest, HostileLinesEnterTheTranscriptAsAUserReadsThemAndThePlayGoesOn)
{
    IrcTrainee hostile;
    ASSERT_TRUE(hostile.join(channel.server().port(), "Hostile", "#practice"));
    ASSERT_TRUE(hostile.unthrottle(channel.server().oper().name, channel.server().oper().password));
    std::string const longText(400, 'x');
    hostile.sendRaw(std::string("PRIVMSG #practice :\x02"
                                "bold\x02 \x03"
                                "4,12colour\x03 \x1Ditalic\x1D \x1Funder\x1F \x16reverse\x16 \x0F"
                                "reset\r\n"
                                "PRIVMSG #practice :\x01"
                                "ACTION waves\x01\r\n"
                                "PRIVMSG #practice :\x01VERSION\x01\r\n"
                                "NOTICE #practice :a notice\r\n"
                                "PRIVMSG #practice :caf\xE9\r\n"
                                "\r\n:\r\n@\r\nPRIVMSG\r\nPRIVMSG #practice\r\n:x PRIVMSG #practice :forged\r\n"
                                "NICK :a)b\r\n"
                                "NICK [a]\\`^{|}\r\n"
                                "PRIVMSG #practice :odd nick\r\n"
                                "PRIVMSG #practice :") +
        longText + "\r\nPRIVMSG #practice :last\r\nPRIVMSG #practice :" + std::string(10'000, 'y') + "\r\n");
    ASSERT_TRUE(net::testing::waitUntil([&] { return drill.lastLine() == "([a]\\`^{|})last"; })) << drill.lastLine();
    EXPECT_THAT(channel.lastLines(7),
        ElementsAre(kBanner, "(Hostile)bold colour italic under reverse reset", "(Hostile)waves", "(Hostile)café",
            "([a]\\`^{|})odd nick", "([a]\\`^{|})" + longText, "([a]\\`^{|})last"));
    EXPECT_EQ(channel.bot().status().state, chat::ChannelState::Joined);

    // The trainee's moves count as they read: formatting stripped, an action as its text.
    drill.Command1.click();
    wisketMoves(Left);
    ASSERT_TRUE(channel.play("\x02::left::\x02"));
    wisketMoves(Down);
    ASSERT_TRUE(channel.play("\x01"
                             "ACTION ::down::\x01"));
    wisketMoves(Right);
    ASSERT_TRUE(channel.play("\x03"
                             "04::right::\x03"));
    EXPECT_EQ(drill.streak, 3);
    ASSERT_TRUE(channel.play("::catches::"));
    EXPECT_TRUE(channel.hear(kCatches));
    EXPECT_THAT(channel.lastLines(4), ElementsAre("(NickName)::right::", "(NickName)::catches::", kCatches, kCaught));
}

TEST_F(CatchChannelTest, TheNicknameBoxFollowsTheTraineesNewNicknameAndThePlayGoesOn)
{
    drill.Command1.click();
    wisketMoves(Up);
    ASSERT_TRUE(channel.play(drill.List2.item(Up))) << channel.error();
    channel.trainee().sendRaw("NICK Bob\r\n");
    ASSERT_TRUE(net::testing::waitUntil([&] { return drill.nickname() == "Bob"; })) << drill.nickname();
    wisketMoves(Left);
    ASSERT_TRUE(channel.play(drill.List2.item(Left))) << channel.error();
    EXPECT_EQ(drill.streak, 2);
    EXPECT_THAT(
        channel.lastLines(3), ElementsAre("*** NickName is now known as Bob", "(Wisket)::left::", "(Bob)::left::"));
}

// The host's paste waits its turn behind the drill: the verdict goes at the next
// line's turn, well within the drill's shortest delay.
TEST_F(CatchChannelTest, AVerdictGoesBeforeTheHostsFortyLinePaste)
{
    std::string paste;
    for (int i = 0; i < 40; ++i)
        paste += "line " + std::to_string(i) + "\n";
    shell::testing::pasteLine(drill.Text1, paste);
    ASSERT_TRUE(channel.play("::catches::")) << channel.error();
    constexpr char const* kNoCatch = "------ NO CATCH ------";
    EXPECT_EQ(drill.lastLine(), kNoCatch);
    channel.advance(300);
    ASSERT_TRUE(channel.hear(kNoCatch));
    std::vector<std::string> heard = channel.heard();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.front(), kBanner);
    EXPECT_EQ(heard.back(), kNoCatch);
    EXPECT_LE(heard.size(), 2u + 3u) << "more than the burst of the paste went before the verdict";
    // The paste goes on from where it was, each line once and in order, one every
    // 300 ms.
    channel.advance(3000);
    ASSERT_TRUE(channel.hear("line 5"));
    heard = channel.heard();
    heard.erase(std::find(heard.begin(), heard.end(), kNoCatch));
    for (std::size_t i = 1; i < heard.size(); ++i)
        EXPECT_EQ(heard[i], "line " + std::to_string(i - 1));
}

// Closing the window ends the program, and the channel sees the bot quit rather than
// time out.
TEST_F(CatchChannelTest, ClosingTheWindowSaysGoodbyeToTheServer)
{
    std::string const source = ":" + channel.bot().nick() + "!";
    drill.close();
    EXPECT_TRUE(session.app.hasEnded());
    EXPECT_TRUE(channel.trainee().waitForLine([&](std::string const& line) {
        return line.starts_with(source) && line.find(" QUIT :") != std::string::npos &&
            line.find("practice over") != std::string::npos;
    }));
}

} // namespace
} // namespace catchdrill
