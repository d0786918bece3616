// Orbhunt in a real channel: the program joins its own ngIRCd as the wisket, and the
// trainee plays from a plain IRC client.

#include "catch_drill.h"
#include "qt/testing/drill_channel.h"

#include <gmock/gmock.h>

namespace catchdrill {
namespace {

using net::testing::IrcTrainee;
using shell::qt::testing::DrillChannel;
using ::testing::ElementsAre;

constexpr char const* kBanner = "------ Welcome To Orbhunt Created By Qorvane -------";
constexpr char const* kCatches = "------ CATCHES ------";
constexpr char const* kCaught = "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------";

enum Move { Up, Down, Left, Right };

class CatchChannelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(channel.start()) << channel.error(); }

    // Lines up the wisket's next move, lets it fly on the clock and waits until the
    // trainee has read it.
    void wisketMoves(Move move)
    {
        session.random.queue((static_cast<double>(move) + 0.5) / 7);
        channel.advanceTo(*drill.Timer1.due());
        ASSERT_TRUE(channel.hear(drill.List2.item(move))) << channel.error();
    }
    shell::testing::Session session;
    CatchDrill drill{session.app};
    DrillChannel channel{session, drill, "Wisket"};
};

TEST_F(CatchChannelTest, TheTraineeFollowsThreeMovesAndCatchesTheWisketThroughTheServer)
{
    EXPECT_EQ(drill.caption(),
        "Orbhunt - #practice on 127.0.0.1:" + std::to_string(channel.server().port()) + ": joined as Wisket");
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
    // Beyond its burst of three lines, the bot's next line waits its turn.
    channel.advance(300);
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

} // namespace
} // namespace catchdrill
