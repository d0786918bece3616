// The IRC connection and its channel over the real socket against a real ngIRCd on loopback, with a plain
// socket client as the trainee.

#include "connection.h"
#include "irc_channel.h"
#include "irc_socket.h"
#include "membership.h"
#include "steady_loop.h"
#include "testing/irc_server.h"
#include "testing/irc_trainee.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

namespace net {
namespace {

using ::testing::HasSubstr;
using testing::IrcServer;
using testing::IrcTrainee;
using testing::waitUntil;

// The scheduler of a program, and the jitter of the bots' retries.
struct Loop : SteadyLoop {
    core::MersenneRandom random;
};

// Where a bot goes and how it logs in.
struct BotConfig {
    irc::ChannelAddress address;
    irc::ConnectionConfig connection;
};

// The bot: the connection over the socket with one channel, keeping what arrives as
// "nick:text".
struct Bot {
    Bot(Loop& loop, BotConfig config)
        : connection(loop.scheduler, socket, loop.random, config.address, std::move(config.connection)),
          client(connection, config.address.channel)
    {
        client.onMessage = [this](chat::ChannelMessage const& message) {
            arrived.push_back((message.action ? "*" : "") + message.nick + ":" + message.text);
        };
        connection.start();
    }
    ~Bot() { connection.stop(); }

    bool waitFor(chat::ChannelState state)
    {
        return waitUntil([&] { return client.status().state == state; });
    }
    bool waitForArrival(std::string const& line)
    {
        return waitUntil([&] { return !arrived.empty() && arrived.back() == line; });
    }

    IrcSocket socket;
    irc::Connection connection;
    irc::ChannelMembership client;
    std::vector<std::string> arrived;
};

class IrcSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IrcServer::available()) << "ngircd is not installed; ./practice test installs it";
    }

    void startServer(IrcServer::Options options = {})
    {
        server = std::make_unique<IrcServer>(std::move(options));
        ASSERT_TRUE(server->start()) << server->error();
    }

    BotConfig config(std::string nick = "Wisket", bool tls = false) const
    {
        BotConfig config;
        config.address = server->address("#practice", tls);
        config.connection.nick = std::move(nick);
        return config;
    }

    std::unique_ptr<Bot> joinedBot(std::string nick = "Wisket")
    {
        auto bot = std::make_unique<Bot>(loop, config(std::move(nick)));
        EXPECT_TRUE(bot->waitFor(chat::ChannelState::Joined)) << bot->client.description();
        return bot;
    }

    Loop loop;
    std::unique_ptr<IrcServer> server;
};

TEST_F(IrcSocketTest, RegistersJoinsAndCarriesMessagesBothWays)
{
    startServer();
    // The channel as a practice window gets it.
    IrcChannel irc(loop.scheduler, server->address("#practice"), {}, {.nick = "Wisket"});
    chat::Channel& channel = irc.channel();
    std::vector<std::string> arrived;
    channel.onMessage = [&](chat::ChannelMessage const& message) {
        arrived.push_back(message.nick + ":" + message.text);
    };
    ASSERT_TRUE(waitUntil([&] { return channel.status().inChannel(); })) << channel.description();
    EXPECT_EQ(channel.description(), "#practice on 127.0.0.1:" + std::to_string(server->port()) + ": joined as Wisket");
    IrcTrainee trainee;
    ASSERT_TRUE(trainee.join(server->port(), "Trainee", "#practice"));
    trainee.say("::left::");
    EXPECT_TRUE(waitUntil([&] { return !arrived.empty() && arrived.back() == "Trainee:::left::"; }));
    EXPECT_TRUE(channel.sameNick("TRAINEE", "trainee"));
    EXPECT_TRUE(channel.say("(Wisket)::up::"));
    EXPECT_TRUE(trainee.waitForMessage("Wisket", "(Wisket)::up::"));
}

TEST_F(IrcSocketTest, TakesAnotherNicknameWhenItsOwnIsInUseOrTooLong)
{
    startServer();
    auto first = joinedBot("Wisket");
    auto second = joinedBot("Wisket");
    EXPECT_EQ(second->client.nick(), "Wisket2");
    auto dodger = joinedBot("W-Player-Postion");
    EXPECT_EQ(dodger->client.nick(), "W-Player-");
    auto another = joinedBot("W-Player-Postion");
    EXPECT_EQ(another->client.nick(), "W-Player2");
    IrcTrainee trainee;
    ASSERT_TRUE(trainee.join(server->port(), "Trainee", "#practice"));
    EXPECT_TRUE(another->client.say("Dodges Crassle"));
    EXPECT_TRUE(trainee.waitForMessage("W-Player2", "Dodges Crassle"));
}

TEST_F(IrcSocketTest, ComesBackToTheChannelWhenTheServerStopsAndStartsAgain)
{
    startServer();
    auto bot = joinedBot();
    server->stop();
    ASSERT_TRUE(bot->waitFor(chat::ChannelState::Reconnecting));
    EXPECT_FALSE(bot->client.say("lost"));
    ASSERT_TRUE(server->start()) << server->error();
    ASSERT_TRUE(bot->waitFor(chat::ChannelState::Joined)) << bot->client.description();
    IrcTrainee trainee;
    ASSERT_TRUE(trainee.join(server->port(), "Trainee", "#practice"));
    trainee.say("::catches::");
    EXPECT_TRUE(bot->waitForArrival("Trainee:::catches::"));
    EXPECT_TRUE(bot->client.say("------ CATCHES ------"));
    EXPECT_TRUE(trainee.waitForMessage("Wisket", "------ CATCHES ------"));
}

TEST_F(IrcSocketTest, StaysConnectedWithBoundedBuffersThrough500LinesInABurst)
{
    startServer();
    auto bot = joinedBot();
    IrcTrainee trainee;
    ASSERT_TRUE(trainee.join(server->port(), "Trainee", "#practice"));
    ASSERT_TRUE(trainee.unthrottle(server->oper().name, server->oper().password));
    // The bot answers every line, as a drill posting a verdict would, far faster
    // than it may send.
    std::size_t mostWaiting = 0;
    bot->client.onMessage = [&](chat::ChannelMessage const& message) {
        bot->arrived.push_back(message.text);
        bot->client.say("verdict on " + message.text);
        mostWaiting = std::max(mostWaiting, bot->connection.waitingOutgoing());
    };
    std::string burst;
    for (int i = 0; i < 500; ++i)
        burst += "PRIVMSG #practice :move " + std::to_string(i) + "\r\n";
    trainee.sendRaw(burst);
    ASSERT_TRUE(waitUntil([&] { return bot->arrived.size() == 500; })) << bot->arrived.size();
    EXPECT_EQ(bot->arrived.back(), "move 499");
    EXPECT_LE(mostWaiting, irc::Outbox::kMaxWaiting);
    EXPECT_GT(bot->connection.droppedOutgoing(), 0u);
    EXPECT_TRUE(trainee.waitForMessage("Wisket", "verdict on move 499"));
    EXPECT_EQ(bot->client.status().state, chat::ChannelState::Joined);
    trainee.say("after the burst");
    EXPECT_TRUE(waitUntil([&] { return bot->arrived.back() == "after the burst"; }));
}

TEST_F(IrcSocketTest, ReadsHostileLinesAsAUserWouldAndStaysInTheChannel)
{
    startServer();
    auto bot = joinedBot();
    IrcTrainee hostile;
    ASSERT_TRUE(hostile.join(server->port(), "Hostile", "#practice"));
    ASSERT_TRUE(hostile.unthrottle(server->oper().name, server->oper().password));
    hostile.sendRaw(std::string("PRIVMSG #practice :\x02"
                                "bold\x02 \x03"
                                "4,12colour\x03 \x1Ditalic\x1D\r\n"
                                ":forged!x@y PRIVMSG #practice :forged source\r\n"
                                "PRIVMSG #practice :\x01"
                                "ACTION waves\x01\r\n"
                                "PRIVMSG #practice :\x01VERSION\x01\r\n"
                                "PRIVMSG #practice :caf\xE9\r\n"
                                "NOTICE #practice :a notice\r\n"
                                "\r\n\r\n:\r\n@\r\nPRIVMSG\r\n"
                                "PRIVMSG #practice :last\r\n"));
    ASSERT_TRUE(bot->waitForArrival("Hostile:last"));
    // ngIRCd drops the line with a forged source itself.
    EXPECT_THAT(bot->arrived,
        ::testing::ElementsAre("Hostile:bold colour italic", "*Hostile:waves", "Hostile:café", "Hostile:last"));
    // ngIRCd refuses nicknames holding ")" and lines over 512 bytes; the bot reads on.
    hostile.sendRaw("NICK :a)b\r\n");
    EXPECT_TRUE(hostile.waitForLine([](std::string const& line) { return line.find(" 432 ") != std::string::npos; }));
    hostile.sendRaw("PRIVMSG #practice :" + std::string(10'000, 'x') + "\r\n");
    IrcTrainee trainee;
    ASSERT_TRUE(trainee.join(server->port(), "Trainee", "#practice"));
    trainee.say("::left::");
    EXPECT_TRUE(bot->waitForArrival("Trainee:::left::"));
    EXPECT_EQ(bot->client.status().state, chat::ChannelState::Joined);
}

TEST_F(IrcSocketTest, VerifiesTheCertificateUnlessToldNotTo)
{
    startServer({.tls = true});
    Bot refused(loop, config("Wisket", true));
    ASSERT_TRUE(refused.waitFor(chat::ChannelState::Refused)) << refused.client.description();
    EXPECT_THAT(refused.client.status().reason, HasSubstr("certificate was refused"));

    BotConfig insecure = config("Keeper", true);
    insecure.connection.insecure = true;
    Bot bot(loop, std::move(insecure));
    ASSERT_TRUE(bot.waitFor(chat::ChannelState::Joined)) << bot.client.description();
    EXPECT_THAT(bot.client.description(), HasSubstr("its certificate is not checked"));
    IrcTrainee trainee;
    ASSERT_TRUE(trainee.join(server->port(), "Trainee", "#practice"));
    trainee.say("over TLS");
    EXPECT_TRUE(bot.waitForArrival("Trainee:over TLS"));
}

TEST_F(IrcSocketTest, GivesTheServerPasswordAndTellsTheServersWordsWhenItIsWrong)
{
    startServer({.password = "letmein"});
    BotConfig wrong = config("Wrong");
    wrong.connection.password = irc::Secret(std::string("guess"));
    Bot refused(loop, std::move(wrong));
    // ngIRCd says no numeric for a wrong password, only why it closes.
    ASSERT_TRUE(waitUntil([&] { return refused.client.status().reason.find("Bad password") != std::string::npos; }))
        << refused.client.description();
    EXPECT_EQ(refused.client.status().state, chat::ChannelState::Reconnecting);
    EXPECT_THAT(refused.client.description(), ::testing::Not(HasSubstr("guess")));

    BotConfig right = config();
    right.connection.password = irc::Secret(std::string("letmein"));
    Bot bot(loop, std::move(right));
    EXPECT_TRUE(bot.waitFor(chat::ChannelState::Joined)) << bot.client.description();
}

} // namespace
} // namespace net
