// drillhost as it runs, against a real ngIRCd that the test starts: one process in
// two channels, a trainee playing orbhunt in one, and nothing of it in the other;
// and from a configuration file, who may command, and a reload during a play; and
// what it tells systemd of its readiness.

#include "testing/irc_server.h"
#include "testing/irc_trainee.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using net::testing::IrcServer;
using net::testing::IrcTrainee;

constexpr char kCaught[] = "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------";

// The text of a PRIVMSG from the bot to `channel`, or empty.
std::string botSaid(std::string const& line, std::string const& channel)
{
    std::string const marker = " PRIVMSG " + channel + " :";
    std::size_t const at = line.find(marker);
    if (!line.starts_with(":Practice!") || at == std::string::npos)
        return {};
    return line.substr(at + marker.size());
}

class HostServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IrcServer::available())
            GTEST_SKIP() << "ngircd is not installed; ./practice test installs it";
        ASSERT_TRUE(server.start()) << server.error();
        for (auto& [trainee, nick, channel] :
            {std::tuple<IrcTrainee&, char const*, char const*>{alice, "Alice", "#one"}, {bob, "Bob", "#two"}}) {
            ASSERT_TRUE(trainee.join(server.port(), nick, channel));
            ASSERT_TRUE(trainee.unthrottle(server.oper().name, server.oper().password));
        }
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The host records into a folder of the test's own, never the user's record.
        ASSERT_TRUE(recordFolder.isValid());
        host.start(PRACTICE_DRILLHOST, QStringList{"--record-folder", recordFolder.path()} + hostArguments());
        ASSERT_TRUE(host.waitForStarted(IrcTrainee::kWaitMs));
        for (IrcTrainee* trainee : {&alice, &bob})
            ASSERT_TRUE(trainee->waitForLine([](std::string const& line) {
                return line.starts_with(":Practice!") && line.find(" JOIN ") != std::string::npos;
            }));
    }

    virtual QStringList hostArguments()
    {
        return {QString::fromStdString(server.url("#one")), QString::fromStdString(server.url("#two"))};
    }

    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished();
        }
        server.stop();
    }

    // Alice says `line` and waits for the bot's reply in #one.
    bool ask(std::string const& line, std::string const& reply)
    {
        alice.say(line);
        return alice.waitForMessage("Practice", reply);
    }

    IrcServer server;
    IrcTrainee alice;
    IrcTrainee bob;
    QTemporaryDir recordFolder;
    QProcess host;
};

TEST_F(HostServerTest, ATraineePlaysOrbhuntInOneChannelAndTheOtherHearsNoneOfIt)
{
    ASSERT_TRUE(ask("!drill orbhunt", "The drill is orbhunt now."));
    ASSERT_TRUE(ask("!train", "Alice trains at orbhunt now."));
    ASSERT_TRUE(ask("!delay 0.5", "Delay: 0.5 sec."));
    alice.say("!start");
    for (int follow = 0; follow < 3; ++follow) {
        std::string move;
        ASSERT_TRUE(alice.waitForLine([&move](std::string const& line) {
            move = botSaid(line, "#one");
            return move.starts_with("(Wisket)::");
        }));
        alice.say(move.substr(std::string("(Wisket)").size()));
    }
    alice.say("::catches::");
    EXPECT_TRUE(alice.waitForMessage("Practice", kCaught));

    // The other channel heard the bot join and nothing else.
    bob.say("!status");
    ASSERT_TRUE(bob.waitForMessage("Practice", "Drill: vorlash; trainee: nobody."));
    for (std::string const& line : bob.lines()) {
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("#one")));
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("Wisket")));
    }

    // A private command is answered privately, and only for a channel the asker is in.
    alice.sendRaw("PRIVMSG Practice :status\r\n");
    EXPECT_TRUE(alice.waitForLine([](std::string const& line) {
        return line.starts_with(":Practice!") &&
            line.ends_with(" NOTICE Alice :Drill: orbhunt at 0.5 sec; trainee: Alice.");
    }));
    alice.sendRaw("PRIVMSG Practice :!status #two\r\n");
    EXPECT_TRUE(alice.waitForLine([](std::string const& line) {
        return line.starts_with(":Practice!") &&
            line.ends_with(" NOTICE Alice :I answer privately only for a channel I host that you are in.");
    }));

    // SIGTERM: the bot says goodbye and ends cleanly.
    host.terminate();
    EXPECT_TRUE(bob.waitForLine([](std::string const& line) {
        return line.starts_with(":Practice!") && line.find(" QUIT") != std::string::npos;
    }));
    // The trainee's wait runs the event loop, which may have seen the end already.
    ASSERT_TRUE(host.state() == QProcess::NotRunning || host.waitForFinished(IrcTrainee::kWaitMs));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
}

// The host's log as it logs in with a password, loses its server and ends.
TEST(HostLogTest, EachEventIsOneLineOfTheLogAndThePasswordIsInNone)
{
    if (!IrcServer::available())
        GTEST_SKIP() << "ngircd is not installed; ./practice test installs it";
    constexpr char kPassword[] = "Secret-Sesame-4711";
    IrcServer server({.password = kPassword});
    ASSERT_TRUE(server.start()) << server.error();
    QTemporaryDir folder;
    QFile file(folder.filePath("pass"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kPassword);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess host;
    host.start(PRACTICE_DRILLHOST,
        {"--no-record", "--password-file", file.fileName(), QString::fromStdString(server.url("#one")),
            QString::fromStdString(server.url("#two"))});
    std::string log;
    // Waits until the log holds `text` `times` times.
    auto const logged = [&](std::string const& text, int times = 1) {
        return net::testing::waitUntil([&] {
            log += host.readAllStandardError().toStdString();
            int found = 0;
            for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                ++found;
            return found >= times;
        });
    };
    std::string const where = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_TRUE(logged(where + ": connecting\n"));
    EXPECT_TRUE(logged(where + ": logged in as Practice\n"));
    EXPECT_TRUE(logged(where + " #one: joined as Practice\n"));
    EXPECT_TRUE(logged(where + " #two: joined as Practice\n"));
    server.stop();
    EXPECT_TRUE(logged(where + ": connection lost (the server closed the connection"));
    EXPECT_TRUE(logged(" s\n" + where + ": connecting\n"));
    ASSERT_TRUE(server.start()) << server.error();
    EXPECT_TRUE(logged(where + " #two: joined as Practice\n", 2));
    host.terminate();
    EXPECT_TRUE(logged("stopping: saying goodbye\n"));
    ASSERT_TRUE(host.state() == QProcess::NotRunning || host.waitForFinished(IrcTrainee::kWaitMs));
    log += host.readAllStandardError().toStdString();
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr(kPassword)));
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("drillhost:")));
    EXPECT_EQ(log.back(), '\n');
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "%s", log.c_str());
}

// The same host from a configuration file, read again on SIGHUP during a play.
class HostReloadTest : public HostServerTest {
protected:
    QStringList hostArguments() override
    {
        writeConfig({kOne, "[[network.channel]]\nname = \"#two\"\nwho = \"operators\"\n"});
        return {"--config", folder.filePath("drillhost.toml")};
    }

    void writeConfig(std::vector<std::string> const& channels)
    {
        std::string text = "[[network]]\nurl = \"irc://127.0.0.1:" + std::to_string(server.port()) + "\"\n";
        for (std::string const& channel : channels)
            text += channel;
        QFile file(folder.filePath("drillhost.toml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    void reload() { ASSERT_EQ(::kill(static_cast<pid_t>(host.processId()), SIGHUP), 0); }

    // How many connections the server has taken since it started, as it tells Alice;
    // 0 when it does not tell.
    int connectionsReceived()
    {
        alice.sendRaw("LUSERS\r\n");
        std::string told;
        if (!alice.waitForLine([&told](std::string const& line) {
                told = line;
                return line.find(" 250 ") != std::string::npos;
            }))
            return 0;
        std::size_t const open = told.rfind('(');
        return open == std::string::npos ? 0 : std::atoi(told.c_str() + open + 1);
    }

    static auto botDoes(std::string const& what)
    {
        return [what](std::string const& line) {
            return line.starts_with(":Practice!") && line.find(what) != std::string::npos;
        };
    }

    // Set for orbhunt at its quickest, so that a trainee's few commands stay within
    // what one person may give at once.
    static constexpr char kOne[] =
        "[[network.channel]]\nname = \"#one\"\ndefault_drill = \"orbhunt\"\ndefault_delay = \"0.5 sec\"\n";

    QTemporaryDir folder;
};

TEST_F(HostReloadTest, OnlyOperatorsCommandWhereSoConfiguredAndAReloadLeavesAPlayAlone)
{
    // Bob made #two and is its operator; Alice is a plain member there. The server
    // listed the members to the bot right after its JOIN, before any line of theirs.
    bob.say("!drill orbhunt");
    ASSERT_TRUE(bob.waitForMessage("Practice", "The drill is orbhunt now."));
    alice.sendRaw("JOIN #two\r\n");
    ASSERT_TRUE(bob.waitForLine([](std::string const& line) {
        return line.starts_with(":Alice!") && line.find(" JOIN ") != std::string::npos;
    }));
    alice.sendRaw("PRIVMSG #two :!train\r\n");
    ASSERT_TRUE(bob.waitForMessage("Practice", "Alice, only the channel's operators command the drill here."));

    ASSERT_TRUE(ask("!train", "Alice trains at orbhunt now."));

    // A bad file changes nothing.
    writeConfig({std::string(kOne) + "who = \"nobody\"\n"});
    reload();
    ASSERT_TRUE(ask("!status", "Drill: orbhunt at 0.5 sec; trainee: Alice."));

    alice.sendRaw("JOIN #three\r\n");
    ASSERT_TRUE(alice.waitForLine([](std::string const& line) {
        return line.starts_with(":Alice!") && line.find(" JOIN :#three") != std::string::npos;
    }));
    writeConfig({kOne, "[[network.channel]]\nname = \"#three\"\n"});
    reload();
    EXPECT_TRUE(bob.waitForLine(botDoes(" PART #two")));
    EXPECT_TRUE(alice.waitForLine(botDoes(" JOIN :#three")));
    // The play in #one went on through it.
    ASSERT_TRUE(ask("!status", "Drill: orbhunt at 0.5 sec; trainee: Alice."));
}

TEST_F(HostReloadTest, ANetworksOnlyChannelReplacedIsPartedAndTheNewOneJoinedOnTheSameConnection)
{
    writeConfig({kOne});
    reload();
    ASSERT_TRUE(bob.waitForLine(botDoes(" PART #two")));
    alice.sendRaw("JOIN #three\r\n");
    ASSERT_TRUE(alice.waitForLine([](std::string const& line) {
        return line.starts_with(":Alice!") && line.find(" JOIN :#three") != std::string::npos;
    }));
    int const before = connectionsReceived();
    ASSERT_GT(before, 0);
    writeConfig({"[[network.channel]]\nname = \"#three\"\n"});
    reload();
    EXPECT_TRUE(alice.waitForLine(botDoes(" PART #one")));
    EXPECT_TRUE(alice.waitForLine(botDoes(" JOIN :#three")));
    // The server counts every connection it took: the bot made no new one.
    EXPECT_EQ(connectionsReceived(), before);
    alice.sayIn("#three", "!status");
    EXPECT_TRUE(alice.waitForMessageIn("#three", "Practice", "Drill: vorlash; trainee: nobody."));
}

// The host as systemd runs it, with a socket of the test's own as the manager's.
class HostNoticeTest : public HostReloadTest {
protected:
    void SetUp() override
    {
        manager_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        std::string const name = "@practice-host-notice-" + std::to_string(::getpid());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data() + 1, name.size() - 1);
        ASSERT_EQ(::bind(manager_, reinterpret_cast<sockaddr const*>(&address),
                      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())),
            0)
            << std::strerror(errno);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NOTIFY_SOCKET", QString::fromStdString(name));
        host.setProcessEnvironment(environment);
        HostReloadTest::SetUp();
    }

    void TearDown() override
    {
        HostReloadTest::TearDown();
        ::close(manager_);
    }

    // The next notice the host sends, or empty when none comes in time.
    std::string nextNotice()
    {
        pollfd wait{.fd = manager_, .events = POLLIN, .revents = 0};
        if (::poll(&wait, 1, IrcTrainee::kWaitMs) != 1)
            return {};
        char buffer[512];
        ssize_t const size = ::recv(manager_, buffer, sizeof buffer, 0);
        return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
    }

    int manager_ = -1;
};

TEST_F(HostNoticeTest, TellsReadyWhenEveryChannelIsAskedForAndAgainAfterAReload)
{
    // The bot has joined both channels.
    EXPECT_EQ(nextNotice(), "READY=1");

    writeConfig({kOne, "[[network.channel]]\nname = \"#three\"\n"});
    reload();
    EXPECT_THAT(nextNotice(), ::testing::StartsWith("RELOADING=1\nMONOTONIC_USEC="));
    EXPECT_EQ(nextNotice(), "READY=1");
    EXPECT_TRUE(bob.waitForLine(botDoes(" PART #two")));

    host.terminate();
    EXPECT_EQ(nextNotice(), "STOPPING=1");
    ASSERT_TRUE(host.waitForFinished(IrcTrainee::kWaitMs));
    EXPECT_EQ(host.exitCode(), 0);
}

} // namespace
