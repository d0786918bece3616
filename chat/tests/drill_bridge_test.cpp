#include "connection.h"
#include "drill_bridge.h"
#include "membership.h"
#include "membership_channel.h"
#include "practice_window.h"
#include "testing/echo_window.h"
#include "testing/fake_channel.h"
#include "testing/scripted_transport.h"
#include "testing/session.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace shell {
namespace {

using chat::DrillBridge;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using testing::EchoWindow;

// A practice window joined to a channel that the test plays the server of.
class PracticeChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        bridge.emplace(window, channel, "Wisket");
        // Joining, the drill says what it is.
        EXPECT_THAT(channel.said, ElementsAre("--- hello ---"));
        EXPECT_THAT(channel.chatted, IsEmpty());
        channel.said.clear();
    }

    testing::Session session;
    EchoWindow window{session.app};
    chat::testing::FakeChannel channel{session.app.scheduler()};
    std::optional<DrillBridge> bridge;
};

TEST_F(PracticeChannelTest, TheChannelsLinesEnterTheTranscriptAndTheTraineesRunTheSubmitPath)
{
    channel.arrive("Bob", "hello all");
    // The trainee is the nick in the nickname box, as the server compares nicks; the
    // line enters under the box's spelling.
    channel.arrive("nickname", "::up::");
    window.Check1.click();
    channel.arrive("NICKNAME", "stamped");
    EXPECT_THAT(window.List1.items(),
        ElementsAre("--- hello ---", "(Bob)hello all", "(NickName)::up::", "[12:34:56](NickName)stamped"));
    // None of it goes back to the channel.
    EXPECT_TRUE(channel.said.empty());
}

TEST_F(PracticeChannelTest, AMemberUnderTheScriptedPlayersNameCannotPassForTheDrill)
{
    // The bot took another nick, because someone else held "Wisket".
    channel.arrive("wisket", "::left::");
    channel.arrive("Bob", "::left::");
    EXPECT_THAT(window.List1.items(), ElementsAre("--- hello ---", "(Bob)::left::"));
}

TEST_F(PracticeChannelTest, WhatTheWindowPostsIsSaidAScriptedPlayersLineAsItsText)
{
    session.app.dispatch([this] {
        window.append("(Wisket)::left::");
        window.append("------ CATCHES ------");
        window.append("(Bob)not the bot");
    });
    EXPECT_THAT(channel.said, ElementsAre("::left::", "------ CATCHES ------", "(Bob)not the bot"));
    EXPECT_THAT(channel.chatted, IsEmpty());
    // The referee's lines go out before the scripted player's.
    EXPECT_THAT(channel.verdicts, ElementsAre("------ CATCHES ------", "(Bob)not the bot"));
}

TEST_F(PracticeChannelTest, AHostSaysTheScriptedPlayersLineAsTheTranscriptShowsIt)
{
    bridge.reset();
    bridge.emplace(window, channel, "Wisket", chat::ScriptedLines::AsTranscript);
    channel.said.clear();
    session.app.dispatch([this] {
        window.append("(Wisket)::left::");
        window.append("------ CATCHES ------");
        window.append("[12:34:56](Wisket)::up::");
    });
    EXPECT_THAT(channel.said, ElementsAre("(Wisket)::left::", "------ CATCHES ------", "[12:34:56](Wisket)::up::"));
    EXPECT_THAT(channel.verdicts, ElementsAre("------ CATCHES ------"));
}

TEST_F(PracticeChannelTest, TheHostsOwnLineIsPlainChatAndNotJudged)
{
    shell::testing::type(window.Text1, "from the host");
    window.Text1.pressKey(kEnterKey);
    EXPECT_THAT(channel.said, ElementsAre("from the host"));
    EXPECT_THAT(channel.chatted, ElementsAre("from the host"));
    EXPECT_EQ(window.lastLine(), "(Wisket)from the host");
    EXPECT_EQ(window.Text1.text(), "");
    // A trainee's line leaves what the host had typed where it was.
    shell::testing::type(window.Text1, "half");
    channel.arrive("NickName", "::up::");
    EXPECT_EQ(window.lastLine(), "(NickName)::up::");
    EXPECT_EQ(window.Text1.text(), "half");
}

// A paste reaches the box with its line breaks, as the input line's peer mirrors it.
TEST_F(PracticeChannelTest, TheHostsPasteIsSaidAsOneMessageALineEmptyLinesLeftOut)
{
    window.Text1.edit("first\n\nsecond\r\nthird\rfourth\n");
    window.Text1.pressKey(kEnterKey);
    EXPECT_THAT(channel.chatted, ElementsAre("first", "second", "third", "fourth"));
    EXPECT_THAT(channel.said, channel.chatted);
    EXPECT_THAT(window.List1.items(),
        ElementsAre("--- hello ---", "(Wisket)first", "(Wisket)second", "(Wisket)third", "(Wisket)fourth"));
    EXPECT_EQ(window.Text1.text(), "");
    // Enter in an empty box says nothing.
    window.Text1.pressKey(kEnterKey);
    EXPECT_EQ(channel.said.size(), 4u);
}

TEST_F(PracticeChannelTest, TheNicknameBoxFollowsTheTraineesNewNickname)
{
    // Another member's change is no concern of the window's.
    channel.rename("Bob", "Robert");
    EXPECT_EQ(window.Text2.text(), "NickName");
    channel.rename("nickname", "Ann");
    EXPECT_EQ(window.Text2.text(), "Ann");
    channel.arrive("Ann", "::up::");
    // The old name is anyone's now.
    channel.arrive("NickName", "not the trainee");
    EXPECT_THAT(window.List1.items(),
        ElementsAre("--- hello ---", "*** NickName is now known as Ann", "(Ann)::up::", "(NickName)not the trainee"));
    // The change is shown, not said.
    EXPECT_TRUE(channel.said.empty());
}

TEST_F(PracticeChannelTest, OutOfTheChannelNothingIsSaidNowOrLaterAndTheCaptionSaysSo)
{
    EXPECT_NE(window.caption().find("#practice"), std::string::npos);
    channel.setStatus({.state = chat::ChannelState::Reconnecting, .reason = "the server went away", .retrySeconds = 4});
    std::string const away = window.caption();
    session.app.dispatch([this] { window.append("------ NO CATCH ------"); });
    shell::testing::type(window.Text1, "lost");
    window.Text1.pressKey(kEnterKey);
    EXPECT_TRUE(channel.said.empty());
    EXPECT_EQ(window.lastLine(), "------ NO CATCH ------");
    // Back in the channel, the drill says what it is; what it posted meanwhile stays
    // unsaid.
    channel.setStatus({.state = chat::ChannelState::Joined});
    EXPECT_NE(window.caption(), away);
    EXPECT_THAT(channel.said, ElementsAre("--- hello ---"));
}

// A chat client's flood queue holds the trainee's lines back: each arrives after the
// scripted player's next line. Steps: "W:x" the scripted player says x, "T:x" the
// trainee says x, "N:nick" the window's trainee becomes nick (a host's next turn).
TEST_F(PracticeChannelTest, ATraineeWhoseLinesKeepArrivingAMoveLateIsToldOncePrivately)
{
    struct Case {
        std::string name;
        std::vector<std::string> steps;
        std::vector<std::string> told;
    };
    std::string const late = " <- Your lines reach the channel a whole move late";
    Case const cases[] = {
        {"in time", {"W:a", "T:a", "W:b", "T:b", "W:c", "T:c", "W:d", "T:d"}, {}},
        {"three late", {"W:a", "W:b", "T:a", "W:c", "T:b", "W:d", "T:c"}, {"NickName" + late}},
        {"told once", {"W:a", "W:b", "T:a", "W:c", "T:b", "W:d", "T:c", "W:e", "T:d", "W:f", "T:e"},
            {"NickName" + late}},
        // A follow in time starts the count again; other lines leave it as it is.
        {"reset", {"W:a", "W:b", "T:a", "W:c", "T:b", "T:c", "W:d", "T:c", "W:e", "T:d"}, {}},
        {"other lines", {"W:a", "W:b", "T:a", "T:hello", "W:c", "T:b", "T:x", "W:d", "T:c"}, {"NickName" + late}},
        // The line before the latest is not late when it is the latest too.
        {"a move twice", {"W:a", "W:a", "T:a", "W:a", "T:a", "W:a", "T:a"}, {}},
        {"each trainee once",
            {"W:a", "W:b", "T:a", "W:c", "T:b", "W:d", "T:c", "N:Bob", "W:e", "T:d", "W:f", "T:e", "W:g", "T:f"},
            {"NickName" + late, "Bob" + late}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        bridge.reset();
        window.setNickname("NickName");
        bridge.emplace(window, channel, "Wisket");
        channel.told.clear();
        for (std::string const& step : c.steps) {
            std::string const text = step.substr(2);
            if (step[0] == 'W')
                session.app.dispatch([&] { window.append("(Wisket)" + text); });
            else if (step[0] == 'N')
                window.setNickname(text);
            else
                channel.arrive(window.nickname(), text);
        }
        ASSERT_EQ(channel.told.size(), c.told.size()) << ::testing::PrintToString(channel.told);
        for (std::size_t i = 0; i < c.told.size(); ++i)
            EXPECT_THAT(channel.told[i], ::testing::StartsWith(c.told[i]));
    }
    // The drill judged every line as it came.
    EXPECT_EQ(window.lastLine(), "(Bob)f");
    EXPECT_THAT(channel.told.back(), ::testing::HasSubstr("/set cmd_queue_speed 0"));
}

TEST_F(PracticeChannelTest, WithTheBridgeGoneTheWindowIsItsOwnAgain)
{
    bridge.reset();
    testing::enter(window.Text1, "::up::");
    channel.arrive("NickName", "::down::");
    EXPECT_THAT(window.List1.items(), ElementsAre("--- hello ---", "(NickName)::up::"));
    EXPECT_TRUE(channel.said.empty());
}

// What a screen reader hears of a window: each status it is told, in order.
struct HeardStatus final : WindowPeer {
    void setCaption(std::string const& caption) override { captions.push_back(caption); }
    void raise() override {}
    void activate() override {}
    void setStatus(std::string const& status) override { statuses.push_back(status); }
    std::vector<std::string> captions;
    std::vector<std::string> statuses;
};

using chat::ChannelState;
using chat::ChannelStatus;

struct StatusCase {
    char const* name;
    ChannelState start;
    std::vector<ChannelStatus> then;
    // The states whose words the status took, in order, after the start's.
    std::vector<ChannelState> heard;
    friend void PrintTo(StatusCase const& c, std::ostream* out) { *out << c.name; }
};

ChannelStatus const kLost{ChannelState::Reconnecting, "Connection refused", 2};
ChannelStatus const kConnecting{ChannelState::Connecting};
ChannelStatus const kKicked{ChannelState::NotInChannel, "kicked by Bob", 1};
ChannelStatus const kJoining{ChannelState::Joining};
ChannelStatus const kJoined{ChannelState::Joined};

StatusCase const kStatusCases[] = {
    {"an outage", ChannelState::Joined,
        {kLost, kConnecting, kLost, kConnecting, {ChannelState::Registering}, kJoining, kJoined},
        {ChannelState::Reconnecting, ChannelState::Joined}},
    {"a server never reached, then refusing", ChannelState::Connecting,
        {kLost, kConnecting, kLost, kConnecting, {ChannelState::Refused, "banned from the channel"}},
        {ChannelState::Reconnecting, ChannelState::Refused}},
    {"a start that goes well", ChannelState::Connecting, {{ChannelState::Registering}, kJoining, kJoined},
        {ChannelState::Joined}},
    {"kicked, then lost while out", ChannelState::Joined, {kKicked, kJoining, kKicked, kLost, kConnecting, kJoined},
        {ChannelState::NotInChannel, ChannelState::Joined}},
};

class ChannelStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ChannelStatusTest, IsHeardOnlyWhenItChangesMeaning)
{
    testing::Session session;
    EchoWindow window{session.app};
    HeardStatus heard;
    window.attachPeer(&heard);
    chat::testing::FakeChannel channel{session.app.scheduler()};
    channel.setStatus({GetParam().start});
    window.show();
    DrillBridge bridge(window, channel, "Wisket");
    std::size_t const atStart = heard.statuses.size();
    std::vector<std::string> expected;
    for (ChannelStatus const& status : GetParam().then) {
        channel.setStatus(status);
        if (std::find(GetParam().heard.begin(), GetParam().heard.end(), status.state) != GetParam().heard.end() &&
            (expected.empty() || expected.back() != channel.description()))
            expected.push_back(channel.description());
    }
    EXPECT_EQ(atStart, GetParam().start == ChannelState::Joined ? 1U : 0U);
    EXPECT_EQ(
        std::vector<std::string>(heard.statuses.begin() + static_cast<long>(atStart), heard.statuses.end()), expected);
    // The caption shows every step.
    EXPECT_GT(heard.captions.size(), heard.statuses.size());
    window.detachPeer(&heard);
}

INSTANTIATE_TEST_SUITE_P(Transitions, ChannelStatusTest, ::testing::ValuesIn(kStatusCases),
    [](::testing::TestParamInfo<StatusCase> const& tested) {
        std::string name;
        for (char const* c = tested.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

// A server that refuses every try for 20 s, through the real client's retries on the
// manual clock: the window is told of the loss once and of the return once.
TEST(ChannelOutageTest, ATwentySecondOutageIsHeardTwice)
{
    testing::Session session;
    EchoWindow window{session.app};
    HeardStatus heard;
    window.attachPeer(&heard);
    irc::testing::ScriptedTransport server;
    auto const address = *irc::parseChannelUrl("irc://irc.test/#practice").address;
    irc::ConnectionConfig config;
    config.nick = "Wisket";
    irc::Connection connection(session.app.scheduler(), server, session.random, address, std::move(config));
    irc::Membership membership(connection, address.channel, "");
    net::MembershipChannel channel(membership);
    window.show();
    DrillBridge bridge(window, channel, "Wisket");
    connection.start();
    auto const join = [&] {
        server.accept();
        server.saysLine(":irc.test CAP * LS :multi-prefix");
        session.clock.advance(1000);
        server.saysLine(":irc.test 001 Wisket :Welcome");
        server.saysLine(":irc.test 376 Wisket :End of MOTD");
        session.clock.advance(1000);
        server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#practice");
    };
    join();
    ASSERT_TRUE(channel.status().inChannel());
    ASSERT_EQ(heard.statuses.size(), 1U);

    server.hangUp("Connection refused");
    core::Time const lost = session.clock.now();
    int tries = 0;
    for (int step = 0; step < 100; ++step) {
        ASSERT_TRUE(session.clock.nextDueDelay());
        session.clock.advance(*session.clock.nextDueDelay());
        if (channel.status().state != ChannelState::Connecting)
            continue;
        if (session.clock.now() - lost >= std::chrono::seconds(20))
            break;
        server.hangUp("Connection refused");
        ++tries;
    }
    join();
    ASSERT_TRUE(channel.status().inChannel());
    EXPECT_GE(tries, 4);
    ASSERT_EQ(heard.statuses.size(), 3U);
    EXPECT_THAT(heard.statuses[1], ::testing::HasSubstr("connection lost (Connection refused)"));
    EXPECT_THAT(heard.statuses[2], ::testing::HasSubstr("joined as Wisket"));
    EXPECT_GT(heard.captions.size(), 2U * static_cast<std::size_t>(tries));
    window.detachPeer(&heard);
}

} // namespace
} // namespace shell
