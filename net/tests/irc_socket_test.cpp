// The IRC connection and its channel over the real socket against a real ngIRCd on loopback, with a plain
// socket client as the trainee.

#include "connection.h"
#include "irc_socket.h"
#include "membership.h"
#include "seeded_random.h"
#include "socket_channel.h"
#include "steady_loop.h"
#include "testing/irc_server.h"
#include "testing/irc_trainee.h"

#include <gmock/gmock.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QDir>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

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
    std::chrono::milliseconds handshake = IrcSocket::kHandshakeTimeout;
};

// The socket as the connection sees it, keeping every line the bot writes, one list
// for each connection.
struct RecordingTransport final : irc::Transport {
    explicit RecordingTransport(irc::Transport& socket) : inner(socket)
    {
        socket.onConnected = [this] {
            if (onConnected)
                onConnected();
        };
        socket.onReceived = [this](std::string_view bytes) {
            if (onReceived)
                onReceived(bytes);
        };
        socket.onDisconnected = [this](std::string const& reason) {
            if (onDisconnected)
                onDisconnected(reason);
        };
        socket.onTlsError = [this](std::string const& reason) {
            if (onTlsError)
                onTlsError(reason);
        };
    }
    void connect(irc::Endpoint const& endpoint) override
    {
        written.emplace_back();
        inner.connect(endpoint);
    }
    void send(std::string_view bytes) override
    {
        if (!written.empty()) {
            written.back().emplace_back(bytes.substr(0, bytes.size() - 2));
            writtenAt.push_back(std::chrono::steady_clock::now());
        }
        inner.send(bytes);
    }
    void close() override { inner.close(); }
    void abort() override { inner.abort(); }
    std::size_t unacknowledged() const override { return inner.unacknowledged(); }

    irc::Transport& inner;
    std::vector<std::vector<std::string>> written;
    // When each line was written, over all connections.
    std::vector<std::chrono::steady_clock::time_point> writtenAt;
};

// The bot: the connection over the socket with one channel, keeping what arrives as
// "nick:text".
struct Bot {
    // `random` for the jitter of its retries, the loop's unless it has one of its own,
    // as a bot of another program does.
    Bot(Loop& loop, BotConfig config, core::RandomSource* random = nullptr)
        : socket(config.handshake), connection(loop.scheduler, recording, random ? *random : loop.random,
                                        config.address, std::move(config.connection)),
          membership(connection, config.address.channel), client(membership)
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
        // Only the newest arrival is compared, so this suits a line after which nothing else is
        // expected; an earlier match behind a newer line does not count.
        return waitUntil([&] { return !arrived.empty() && arrived.back() == line; });
    }

    IrcSocket socket;
    RecordingTransport recording{socket};
    irc::Connection connection;
    irc::Membership membership;
    // The channel as a drill sees it.
    MembershipChannel client;
    std::vector<std::string> arrived;
};

class IrcSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing ngIRCd fails these tests rather than skipping them, and a fatal failure here
        // keeps the test body from running.
        ASSERT_TRUE(IrcServer::available()) << "ngircd is not installed; ./practice test installs it";
    }

    void startServer(IrcServer::Options options = {})
    {
        server = std::make_unique<IrcServer>(std::move(options));
        ASSERT_TRUE(server->start()) << server->error();
    }

    // Needs startServer() first, since the host and port come from the running server. The tests
    // change single fields of the result before they build a bot from it.
    BotConfig config(std::string nick = "Wisket", bool tls = false) const
    {
        BotConfig config;
        config.address = server->address("#practice", tls);
        config.connection.nick = std::move(nick);
        return config;
    }

    std::unique_ptr<Bot> joinedBot(std::string nick = "Wisket")
    {
        // The bot is returned even when it did not join: a fatal assertion cannot be used in a
        // function that returns a value, so the failure is recorded and the test goes on.
        auto bot = std::make_unique<Bot>(loop, config(std::move(nick)));
        EXPECT_TRUE(bot->waitFor(chat::ChannelState::Joined)) << bot->client.description();
        return bot;
    }

    // Bots refer to this scheduler and random source. They are locals of the test bodies, so they
    // are gone before the fixture's members are.
    Loop loop;
    std::unique_ptr<IrcServer> server;
};

TEST_F(IrcSocketTest, RegistersJoinsAndCarriesMessagesBothWays)
{
    startServer();
    // The channel as a practice window gets it.
    SocketChannel irc(loop.scheduler, server->address("#practice"), {}, {.nick = "Wisket"});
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
    // Each bot stays alive to the end of the test, because it must go on holding its name for the
    // next one to collide with.
    auto first = joinedBot("Wisket");
    auto second = joinedBot("Wisket");
    EXPECT_EQ(second->client.nick(), "Wisket2");
    auto dodger = joinedBot("W-Player-Postion");
    // The server allows 9 characters by default, so the 16 of the wanted name come down to
    // "W-Player-". For the next bot that name is taken, and the digit replaces the last character
    // instead of being added: 8 characters and "2" make 9 again. "Wisket2" has only 7, so there
    // the digit could be appended.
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
    // Seeing the loss first matters: without this wait, the later wait for Joined could be met by
    // the state left over from the old connection.
    ASSERT_TRUE(bot->waitFor(chat::ChannelState::Reconnecting));
    EXPECT_FALSE(bot->client.say("lost"));
    // The server comes back on the same port, so the bot's address still holds.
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
    // Without this the server would hold the trainee's lines back, and the 500 would not reach the
    // bot as a burst.
    ASSERT_TRUE(trainee.unthrottle(server->oper().name, server->oper().password));
    // The bot answers every line, as a drill posting a verdict would, far faster
    // than it may send.
    std::size_t mostWaiting = 0;
    // This replaces the handler set by Bot, so here `arrived` holds the bare text without the
    // nickname. The queue is measured right after each answer is added, which is when it can be
    // longest.
    bot->client.onMessage = [&](chat::ChannelMessage const& message) {
        bot->arrived.push_back(message.text);
        bot->client.say("verdict on " + message.text);
        mostWaiting = std::max(mostWaiting, bot->connection.waitingOutgoing());
    };
    std::string burst;
    for (int i = 0; i < 500; ++i)
        burst += "PRIVMSG #practice :move " + std::to_string(i) + "\r\n";
    // All 500 lines go out in one write, numbered 0 to 499.
    trainee.sendRaw(burst);
    ASSERT_TRUE(waitUntil([&] { return bot->arrived.size() == 500; })) << bot->arrived.size();
    EXPECT_EQ(bot->arrived.back(), "move 499");
    EXPECT_LE(mostWaiting, irc::Outbox::kMaxWaiting);
    // Drops show that the queue really reached its limit, so the bound checked above was put to
    // the test. The verdict on move 499 must still arrive, so the newest line is not among those
    // dropped.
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
    // The literals are split because a \x escape takes in every hex digit that follows: "\x02bold"
    // would read the b as part of the number, and "\x01ACTION" the A and the C.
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
    // Lines of one sender arrive in order, so once "last" is here everything before it has been
    // dealt with and the whole list can be compared. The VERSION request, the notice and the
    // malformed lines leave no entry in it.
    ASSERT_TRUE(bot->waitForArrival("Hostile:last"));
    // ngIRCd drops the line with a forged source itself.
    EXPECT_THAT(bot->arrived,
        ::testing::ElementsAre("Hostile:bold colour italic", "*Hostile:waves", "Hostile:café", "Hostile:last"));
    // ngIRCd refuses nicknames holding ")" and lines over 512 bytes; the bot reads on.
    hostile.sendRaw("NICK :a)b\r\n");
    EXPECT_TRUE(hostile.waitForLine([](std::string const& line) { return line.find(" 432 ") != std::string::npos; }));
    // The trainee's message afterwards has to get through, which shows that the overlong line
    // neither ended the bot's connection nor stopped its reading.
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
    // A refused certificate ends in Refused, whereas the wrong server password in the next test
    // leaves the bot in Reconnecting.
    ASSERT_TRUE(refused.waitFor(chat::ChannelState::Refused)) << refused.client.description();
    EXPECT_THAT(refused.client.status().reason, HasSubstr("certificate was refused"));

    // Another nickname, as the refused bot still exists beside this one; only the `insecure`
    // setting makes the same certificate acceptable.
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

// The descriptors of this process's sockets connected to `port` on loopback.
std::vector<int> socketsTo(std::uint16_t port)
{
    std::vector<int> sockets;
    for (QString const& name : QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        int const fd = name.toInt();
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port)
            sockets.push_back(fd);
    }
    return sockets;
}

TEST_F(IrcSocketTest, EachLineGoesAsItIsWrittenOverPlainIrcAndTls)
{
    startServer({.tls = true});
    for (bool const tls : {false, true}) {
        BotConfig settings = config(tls ? "Keeper" : "Wisket", tls);
        settings.connection.insecure = true;
        std::uint16_t const port = settings.address.port;
        Bot bot(loop, std::move(settings));
        ASSERT_TRUE(bot.waitFor(chat::ChannelState::Joined)) << bot.client.description();
        std::vector<int> const sockets = socketsTo(port);
        ASSERT_EQ(sockets.size(), 1u);
        // Nagle's algorithm would hold a line back until the server has acknowledged
        // the one before it.
        int noDelay = 0;
        socklen_t size = sizeof noDelay;
        ASSERT_EQ(::getsockopt(sockets[0], IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
        EXPECT_NE(noDelay, 0) << (tls ? "ircs://" : "irc://");
    }
}

// A server of the test's own on loopback with the one connection it takes, which
// keeps Nagle's algorithm on as ngIRCd does: a line it writes waits in its kernel
// while the one before it is not acknowledged.
class NagleServer {
public:
    NagleServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(listener_, 1) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~NagleServer()
    {
        if (peer_ >= 0)
            ::close(peer_);
        ::close(listener_);
    }
    NagleServer(NagleServer const&) = delete;
    NagleServer& operator=(NagleServer const&) = delete;

    std::uint16_t port() const { return port_; }
    bool accept()
    {
        return waitUntil([&] {
            peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            return peer_ >= 0;
        });
    }
    void send(std::string const& line)
    {
        ASSERT_EQ(::send(peer_, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    }
    // Whether `line` has come from the client, taking what came up to its end.
    bool took(std::string const& line)
    {
        char buffer[4096];
        for (ssize_t got; (got = ::recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            received_.append(buffer, static_cast<std::size_t>(got));
        std::size_t const found = received_.find(line);
        if (found == std::string::npos)
            return false;
        received_.erase(0, found + line.size());
        return true;
    }
    // The bytes written to the client that its kernel has not acknowledged.
    int unacknowledged() const
    {
        int waiting = -1;
        ::ioctl(peer_, SIOCOUTQ, &waiting);
        return waiting;
    }

private:
    int listener_ = -1;
    int peer_ = -1;
    std::uint16_t port_ = 0;
    std::string received_;
};

// What a client of the server reads: it answers each "PING :n" with "PONG :n" by
// `send` and keeps the other lines.
struct Answering {
    template <class Send> void feed(std::string_view bytes, Send send)
    {
        pending += bytes;
        for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos; pending.erase(0, end + 2))
            if (pending.starts_with("PING "))
                send("PONG " + pending.substr(5, end - 5) + "\r\n");
            else
                lines.push_back(pending.substr(0, end));
    }
    std::string pending;
    std::vector<std::string> lines;
};

// Lines back and forth, as a server and a bot exchange them, take the client's kernel
// past the acknowledgements it sends at once at a connection's start; then comes a
// line that the client does not answer. `read` reads what the event loop does not.
template <class Read> bool converse(NagleServer& server, Answering const& client, Read read)
{
    for (int i = 0; i < 24; ++i) {
        std::string const pong = "PONG :" + std::to_string(i) + "\r\n";
        server.send("PING :" + std::to_string(i) + "\r\n");
        if (!waitUntil([&] {
                read();
                return server.took(pong);
            }))
            return false;
    }
    server.send("NOTICE Wisket :unanswered\r\n");
    return waitUntil([&] {
        read();
        return !client.lines.empty() && client.lines.back() == "NOTICE Wisket :unanswered";
    });
}

TEST(IrcSocketAcknowledgementTest, ALineTheBotDoesNotAnswerIsAcknowledgedAsSoonAsItIsRead)
{
    {
        // A plain socket leaves it to the kernel, which holds the acknowledgement back
        // (and with it the server's next line) for 40 ms or more.
        NagleServer server;
        int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_TRUE(server.accept());
        Answering plain;
        bool const conversed = converse(server, plain, [&] {
            char buffer[4096];
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
                plain.feed(std::string_view(buffer, static_cast<std::size_t>(got)),
                    [&](std::string const& line) { ::send(fd, line.data(), line.size(), MSG_NOSIGNAL); });
        });
        bool const heldBack = server.unacknowledged() > 0;
        ::close(fd);
        ASSERT_TRUE(conversed);
        if (!heldBack)
            GTEST_SKIP() << "this system's kernel acknowledged the line at once by itself";
    }
    NagleServer server;
    IrcSocket socket;
    Answering bot;
    socket.onReceived = [&](std::string_view bytes) {
        bot.feed(bytes, [&](std::string const& line) { socket.send(line); });
    };
    irc::Endpoint endpoint;
    endpoint.host = "127.0.0.1";
    endpoint.port = server.port();
    socket.connect(endpoint);
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(converse(server, bot, [] {}));
    EXPECT_EQ(server.unacknowledged(), 0);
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
    // The description is text for users, so the password the bot tried must not show up in it.
    EXPECT_THAT(refused.client.description(), ::testing::Not(HasSubstr("guess")));

    BotConfig right = config();
    right.connection.password = irc::Secret(std::string("letmein"));
    Bot bot(loop, std::move(right));
    EXPECT_TRUE(bot.waitFor(chat::ChannelState::Joined)) << bot.client.description();
}

// The play of a drill: a numbered line said every 50 ms, as "move N", with whether
// the bot took it.
struct Play {
    explicit Play(Bot& bot)
    {
        timer.setInterval(50);
        // The number is taken before the result is appended, so accepted[N] always belongs to
        // "move N", starting with move 0, whether the bot took the line or not. The timer calls
        // into the bot, so a Play must be declared after its bot and go before it.
        QObject::connect(&timer, &QTimer::timeout,
            [this, &bot] { accepted.push_back(bot.client.say("move " + std::to_string(accepted.size()))); });
        timer.start();
    }
    int said() const { return static_cast<int>(accepted.size()); }

    QTimer timer;
    std::vector<bool> accepted;
};

// The numbers of the moves from `from` that reached `trainee`.
std::vector<int> movesFrom(IrcTrainee const& trainee, std::string const& from)
{
    // Reads all lines the trainee has kept, whatever its waits have passed. The "!" after the
    // nickname keeps "Wisket" from matching lines of "Wisket2".
    std::vector<int> moves;
    std::string const marker = " PRIVMSG #practice :move ";
    for (std::string const& line : trainee.lines())
        if (line.rfind(":" + from + "!", 0) == 0)
            if (std::size_t const at = line.find(marker); at != std::string::npos)
                moves.push_back(std::stoi(line.substr(at + marker.size())));
    return moves;
}

TEST_F(IrcSocketTest, AStoppedServerGetsNothingPastTheBoundAndTheBotTakesItsNameBack)
{
    startServer();
    IrcTrainee trainee;
    ASSERT_TRUE(trainee.join(server->port(), "Trainee", "#practice"));
    BotConfig settings = config();
    settings.connection.keepalive.quietBeforePing = std::chrono::milliseconds(1000);
    settings.connection.keepalive.pongTimeout = std::chrono::milliseconds(1000);
    settings.connection.nickCheck = std::chrono::milliseconds(1000);
    Bot bot(loop, std::move(settings));
    ASSERT_TRUE(bot.waitFor(chat::ChannelState::Joined)) << bot.client.description();
    Play play(bot);
    ASSERT_TRUE(waitUntil([&] { return movesFrom(trainee, "Wisket").size() >= 5; }));

    server->pause();
    QElapsedTimer stall;
    stall.start();
    ASSERT_TRUE(bot.waitFor(chat::ChannelState::Reconnecting)) << bot.client.description();
    EXPECT_EQ(bot.client.status().reason, "the server stopped answering");
    // One second of silence, one for the answer, and room for a loaded machine.
    EXPECT_LT(stall.elapsed(), 8000);
    // Into the stopped server the bot wrote for the channel only while it had heard the
    // server within 1.5 s: after its PING, which went once it had heard nothing for a
    // second, for half a second at most.
    std::vector<std::string> const& ghost = bot.recording.written.front();
    auto const lastPing = std::find(ghost.rbegin(), ghost.rend(), "PING practice");
    ASSERT_NE(lastPing, ghost.rend());
    auto const lastLine =
        std::find_if(ghost.rbegin(), ghost.rend(), [](std::string const& line) { return line.starts_with("PRIVMSG"); });
    if (lastLine < lastPing) {
        auto const at = [&](auto line) {
            return bot.recording.writtenAt[static_cast<std::size_t>(ghost.rend() - line - 1)];
        };
        EXPECT_LT(at(lastLine) - at(lastPing), std::chrono::milliseconds(510));
    }
    int const noticedAt = play.said();
    ASSERT_TRUE(waitUntil([&] { return play.said() >= noticedAt + 10; }));
    server->resume();

    ASSERT_TRUE(waitUntil([&] { return bot.client.status().inChannel() && bot.client.nick() == "Wisket"; }))
        << bot.client.description();
    int const backAt = play.said();
    ASSERT_TRUE(waitUntil([&] {
        std::vector<int> const moves = movesFrom(trainee, "Wisket");
        return !moves.empty() && moves.back() > backAt;
    }));
    play.timer.stop();
    // What the bot wrote into the stopped server before its PING, the server relays
    // when it wakes; nothing the bot dropped comes back.
    for (std::string const nick : {"Wisket", "Wisket2"})
        for (int const move : movesFrom(trainee, nick))
            EXPECT_TRUE(play.accepted[static_cast<std::size_t>(move)]) << nick << " said move " << move << ", dropped";
}

TEST_F(IrcSocketTest, TwoProgramsBotsOfOneNameOnLinkedServersJoinApartAndOneTakesTheNameWithoutAFight)
{
    IrcServer a({.name = "a.practice.test"});
    IrcServer b({.name = "b.practice.test"});
    b.linkTo(a);
    ASSERT_TRUE(a.start()) << a.error();
    ASSERT_TRUE(b.start()) << b.error();
    ASSERT_TRUE(b.waitForLink(a)) << b.error();
    // Each with a random source of its own, as two programs have.
    SeededRandom randomA;
    SeededRandom randomB;
    auto const on = [](IrcServer const& linked) {
        BotConfig settings;
        settings.address = linked.address("#practice");
        settings.connection.nick = "Wisket";
        settings.connection.nickCheck = std::chrono::milliseconds(4000);
        return settings;
    };
    Bot onA(loop, on(a), &randomA);
    Bot onB(loop, on(b), &randomB);
    ASSERT_TRUE(onA.waitFor(chat::ChannelState::Joined)) << onA.client.description();
    ASSERT_TRUE(onB.waitFor(chat::ChannelState::Joined)) << onB.client.description();
    EXPECT_NE(onA.client.nick(), onB.client.nick());

    // One takes the name back; the other finds it held, and asks on without taking it,
    // so that neither is killed again.
    auto const settled = [&](Bot& winner, Bot& loser) {
        return winner.client.nick() == "Wisket" && loser.connection.nickToRegain() == "Wisket" &&
            winner.client.status().inChannel() && loser.client.status().inChannel();
    };
    ASSERT_TRUE(waitUntil([&] { return settled(onA, onB) || settled(onB, onA); }))
        << onA.client.description() << "; " << onB.client.description();
    Bot& loser = onA.client.nick() == "Wisket" ? onB : onA;
    std::size_t const connections = onA.recording.written.size() + onB.recording.written.size();
    auto const asked = [&] { return std::ranges::count(loser.recording.written.back(), std::string("ISON Wisket")); };
    std::ptrdiff_t const askedBefore = asked();
    ASSERT_TRUE(waitUntil([&] { return asked() > askedBefore; }));
    EXPECT_EQ(onA.recording.written.size() + onB.recording.written.size(), connections) << "killed again";
    EXPECT_TRUE(settled(onA, onB) || settled(onB, onA));
}

// A server that greets the bot, lets it join, and then never reads: what the bot
// writes fills the server's kernel, then its own. Read at the end, it shows what
// reached the server and whether the connection was reset.
class DeafServer final : public QTcpServer {
public:
    // The descriptor is held raw, with no Qt socket to own it, so it is closed here.
    ~DeafServer() override
    {
        if (client_ >= 0)
            ::close(client_);
    }
    bool accepted() const { return client_ >= 0; }
    // Everything the server's kernel took, and the error that ended it.
    std::pair<std::string, int> readAll()
    {
        std::string bytes;
        char buffer[16 * 1024];
        for (;;) {
            // MSG_DONTWAIT keeps this from blocking. A result of 0 means the peer closed in order
            // and is reported as error 0; a reset gives ECONNRESET, and a connection still open
            // but empty gives EAGAIN.
            ssize_t const got = ::recv(client_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0)
                return {bytes, got == 0 ? 0 : errno};
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }

protected:
    // Taking the descriptor here, instead of letting QTcpServer make a socket of it, is what keeps
    // the server deaf: Qt would otherwise be free to read from it.
    void incomingConnection(qintptr descriptor) override
    {
        client_ = static_cast<int>(descriptor);
        // Sent before the bot has said anything: welcome, end of MOTD and the bot's own join. The
        // names are fixed, so the bot must be called Wisket and ask for #practice.
        std::string const greeting = ":deaf.test 001 Wisket :Welcome\r\n:deaf.test 376 Wisket :End of MOTD\r\n"
                                     ":Wisket!u@h JOIN #practice\r\n";
        EXPECT_EQ(::write(client_, greeting.data(), greeting.size()), static_cast<ssize_t>(greeting.size()));
    }

private:
    int client_ = -1;
};

// Wisket, for the deaf server's #practice.
BotConfig botOf(DeafServer const& deaf)
{
    BotConfig settings;
    settings.address.host = "127.0.0.1";
    settings.address.port = deaf.serverPort();
    settings.address.channel = "#practice";
    settings.connection.nick = "Wisket";
    return settings;
}

TEST_F(IrcSocketTest, AServerThatStopsReadingIsGivenUpWithinTheBoundAndGetsNothingLate)
{
    DeafServer deaf;
    ASSERT_TRUE(deaf.listen(QHostAddress::LocalHost, 0));
    BotConfig settings = botOf(deaf);
    settings.connection.rate = {.burst = 1, .interval = {}, .perByte = {}};
    settings.connection.keepalive.unacknowledgedLimit = std::chrono::milliseconds(1000);
    Bot bot(loop, std::move(settings));
    ASSERT_TRUE(bot.waitFor(chat::ChannelState::Joined)) << bot.client.description();

    // Far more than the kernels hold, in lines of 400 bytes.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> saidAt;
    QTimer flood;
    flood.setInterval(5);
    QObject::connect(&flood, &QTimer::timeout, [&] {
        for (int i = 0; i < 20; ++i) {
            std::string const number = std::to_string(saidAt.size());
            if (!bot.client.say("move " + number + " " + std::string(400 - number.size(), 'x') + "."))
                return;
            saidAt.push_back(clock.elapsed());
        }
    });
    flood.start();
    ASSERT_TRUE(waitUntil([&] { return bot.client.status().state == chat::ChannelState::Reconnecting; }))
        << bot.client.description();
    qint64 const gaveUpAt = clock.elapsed();
    flood.stop();
    EXPECT_EQ(bot.client.status().reason, "the server stopped taking the bot's lines");

    auto const [bytes, error] = deaf.readAll();
    EXPECT_EQ(error, ECONNRESET) << "a connection given up is reset";
    // The last line the server took whole: what the bot said after it waited in the
    // bot's buffers, for at most the bound, and died with the reset.
    std::size_t const last = bytes.rfind("PRIVMSG #practice :move ");
    ASSERT_NE(last, std::string::npos);
    std::size_t const number = std::stoul(bytes.substr(last + 24));
    ASSERT_LT(number + 1, saidAt.size()) << "the bot's own buffers held nothing";
    EXPECT_LT(gaveUpAt - saidAt[number + 1], 4000);
    EXPECT_GE(gaveUpAt - saidAt[number + 1], 900);
}

TEST_F(IrcSocketTest, AQuietChannelsServerThatStopsReadingGetsNothingPastTheBoundAndIsGivenUp)
{
    DeafServer deaf;
    ASSERT_TRUE(deaf.listen(QHostAddress::LocalHost, 0));
    BotConfig settings = botOf(deaf);
    settings.connection.keepalive.pongTimeout = std::chrono::milliseconds(1000);
    Bot bot(loop, std::move(settings));
    ASSERT_TRUE(bot.waitFor(chat::ChannelState::Joined)) << bot.client.description();
    // The bot heard the server last, with its greeting, before it stood joined.
    auto const heardBy = std::chrono::steady_clock::now();

    // A short line every 400 ms: too few bytes to fill any buffer, so the kernels take
    // them all, and only the server's silence tells that it reads nothing.
    std::vector<std::chrono::steady_clock::time_point> saidAt;
    QTimer play;
    play.setInterval(400);
    // Said through the scheduler's door, as a drill's tick says it.
    // Each time is taken before the say, so that no delay of a loaded machine between
    // the bot's own reading of its clock and the test's can count against the bot.
    QObject::connect(&play, &QTimer::timeout, [&] {
        loop.scheduler.dispatch([&] {
            auto const now = std::chrono::steady_clock::now();
            if (bot.client.say("move " + std::to_string(saidAt.size())))
                saidAt.push_back(now);
        });
    });
    play.start();
    ASSERT_TRUE(waitUntil([&] { return bot.client.status().state == chat::ChannelState::Reconnecting; }))
        << bot.client.description();
    play.stop();
    EXPECT_EQ(bot.client.status().reason, "the server stopped answering");

    auto const [bytes, error] = deaf.readAll();
    EXPECT_EQ(error, ECONNRESET) << "a connection given up is reset";
    int pings = 0;
    for (std::size_t at = bytes.find("PING practice"); at != std::string::npos;
         at = bytes.find("PING practice", at + 1))
        ++pings;
    EXPECT_EQ(pings, 1) << "one at a time";
    std::size_t const last = bytes.rfind("PRIVMSG #practice :move ");
    ASSERT_NE(last, std::string::npos);
    std::size_t const number = std::stoul(bytes.substr(last + 24));
    ASSERT_LT(number + 1, saidAt.size()) << "the play went on past the last line written";
    // What the bot said later than the bound after it last heard the server never
    // went out.
    EXPECT_LT(saidAt[number] - heardBy, std::chrono::milliseconds(1500));
}

TEST_F(IrcSocketTest, SaysSoWhenAPortDoesNotSpeakWhatTheAddressAsks)
{
    startServer({.tls = true});
    BotConfig tlsToPlain = config("Wisket", true);
    tlsToPlain.address.port = server->port();
    // A port that never completes the handshake is only found out by this timeout, so it is cut to
    // one second.
    tlsToPlain.handshake = std::chrono::milliseconds(1000);
    Bot toPlain(loop, std::move(tlsToPlain));
    BotConfig plainToTls = config("Keeper");
    plainToTls.address.port = server->address("#practice", true).port;
    Bot toTls(loop, std::move(plainToTls));
    // Both bots run on the same loop, so either may finish first. Plain text to a TLS port is
    // final and ends in Refused, while a failed handshake leaves the bot in Reconnecting.
    ASSERT_TRUE(toTls.waitFor(chat::ChannelState::Refused)) << toTls.client.description();
    EXPECT_EQ(toTls.client.status().reason, "this port speaks TLS: use ircs://");
    ASSERT_TRUE(waitUntil([&] { return toPlain.client.status().state == chat::ChannelState::Reconnecting; }))
        << toPlain.client.description();
    EXPECT_EQ(toPlain.client.status().reason, "the server does not speak TLS on this port");

    // A server that answers the handshake in plain text.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&plain, &QTcpServer::newConnection, [&] {
        // The pending socket is a child of `plain` and is deleted with it. It writes without
        // waiting for the bot's handshake, so the bot gets readable text where it expects TLS.
        QTcpSocket* const client = plain.nextPendingConnection();
        client->write(":plain.test NOTICE * :*** Looking up your hostname...\r\n");
    });
    BotConfig tlsToText = config("Chaser", true);
    tlsToText.address.port = plain.serverPort();
    // This bot keeps the default handshake time, unlike the first one, and must reach the same
    // reason from the text it is sent.
    Bot toText(loop, std::move(tlsToText));
    ASSERT_TRUE(waitUntil([&] { return toText.client.status().state == chat::ChannelState::Reconnecting; }))
        << toText.client.description();
    EXPECT_EQ(toText.client.status().reason, "the server does not speak TLS on this port");
}

} // namespace
} // namespace net
