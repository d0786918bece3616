// drillhost as it runs, against a real ngIRCd that the test starts: one process in
// two channels, a trainee playing orbhunt in one, and nothing of it in the other; the
// server stopped during a play; and from a configuration file, who may command, and a
// reload during a play; and what it tells systemd of its readiness.

#include "catch_description.h"
#include "drill_list.h"
#include "places.h"
#include "store.h"
#include "testing/irc_server.h"
#include "testing/irc_trainee.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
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
        beforeHostStarts();
        host.start(PRACTICE_DRILLHOST, QStringList{"--record-folder", recordFolder.path()} + hostArguments());
        ASSERT_TRUE(host.waitForStarted(IrcTrainee::kWaitMs));
        // Under its own nickname in both, through one connection.
        for (IrcTrainee* trainee : {&alice, &bob})
            ASSERT_TRUE(trainee->waitForLine([](std::string const& line) {
                return line.starts_with(":Practice!") && line.find(" JOIN ") != std::string::npos;
            }));
    }

    // One server by two names: one connection, the bot's own nickname, holds both
    // channels.
    virtual QStringList hostArguments()
    {
        return {QString::fromStdString(server.url("#one")), QString("irc://LOCALHOST:%1/#two").arg(server.port())};
    }

    // What the record holds before the host starts.
    virtual void beforeHostStarts() {}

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

// Alice's record in #one: she keeps answering ::loop the loop:: with another move.
class HostCoachTest : public HostServerTest {
protected:
    void beforeHostStarts() override
    {
        record::Store store = record::Store::open(
            record::Places::forHost(recordFolder.path().toStdString()).database, practice::drills());
        std::vector<shell::Attempt> attempts;
        for (int i = 0; i < 40; ++i)
            attempts.push_back({.kind = catchdrill::kFollow,
                .outcome = i % 2 ? catchdrill::outcomes::kFollowed : catchdrill::outcomes::kMissed,
                .reactionMs = 600,
                .move = i % 2 ? "::up::" : "::loop the loop::",
                .wallMs = 1'766'400'000'000 + i * 1000,
                .periodMs = 2000,
                .nickname = "Alice",
                .network = "127.0.0.1:" + std::to_string(server.port()),
                .channel = "#one"});
        store.appendAll(store.beginSession("orbhunt", 1'766'400'000'000), attempts);
    }

    // Waits for the bot's NOTICE to Alice that ends with `text`.
    bool told(std::string const& text)
    {
        return alice.waitForLine([&text](std::string const& line) {
            return line.starts_with(":Practice!") && line.find(" NOTICE Alice :") != std::string::npos &&
                line.ends_with(text);
        });
    }
};

TEST_F(HostCoachTest, ATraineeWhoKeepsMissingTheLoopIsToldSoAloneAndAutoFindsAPace)
{
    std::string const weakest = "Alice at orbhunt, over the latest 40 follows. Weakest moves: ::loop the loop:: (0 of "
                                "20 followed, mostly wrong).";
    std::string const pace = "Pace: 2.5 sec, one delay longer, as only 20 of 40 were followed at 2 sec (50%).";
    ASSERT_TRUE(ask("!drill orbhunt", "The drill is orbhunt now."));
    ASSERT_TRUE(ask("!coach", "Alice, your advice is yours alone: I tell it to you privately."));
    EXPECT_TRUE(told(weakest));
    EXPECT_TRUE(told(pace));
    // Bob hears nothing of it.
    bob.say("!status");
    ASSERT_TRUE(bob.waitForMessage("Practice", "Drill: vorlash; trainee: nobody."));
    for (std::string const& line : bob.lines())
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("loop")));

    ASSERT_TRUE(ask("!train", "Alice trains at orbhunt now."));
    // The record is read off the event loop; the delay is told once auto has it.
    ASSERT_TRUE(ask("!delay auto", "Delay: auto, 2.5 sec: Alice's pace, one option after every 10 follows."));
    EXPECT_TRUE(ask("!status", "Drill: orbhunt at 2.5 sec (auto); trainee: Alice."));
}

// When the drill posted a move of `line`, from its time stamp "[HH:MM:SS](Wisket)...",
// in milliseconds of the day, less `reference` (so that a test across midnight
// counts on); nothing for another line.
std::optional<int> postedAt(std::string const& line, int reference)
{
    std::string const text = botSaid(line, "#one");
    QTime const stamp = QTime::fromString(QString::fromStdString(text.substr(0, 10)), "[HH:mm:ss]");
    if (!text.starts_with("[") || text.find("](Wisket)::") != 9 || !stamp.isValid())
        return std::nullopt;
    int const day = 24 * 60 * 60 * 1000;
    return ((stamp.msecsSinceStartOfDay() - reference) % day + day + day / 2) % day - day / 2;
}

TEST_F(HostServerTest, AfterTheServerStopsNoMoveReachesTheChannelThatTheDrillPostedOver2sLater)
{
    ASSERT_TRUE(ask("!drill orbhunt", "The drill is orbhunt now."));
    ASSERT_TRUE(ask("!train", "Alice trains at orbhunt now."));
    ASSERT_TRUE(ask("!delay 0.5", "Delay: 0.5 sec."));
    // Each move stamped with the second it was posted in.
    alice.say("!time on");
    alice.say("!start");
    int const reference = QTime::currentTime().msecsSinceStartOfDay();
    int moves = 0;
    ASSERT_TRUE(alice.waitForLine([&](std::string const& line) { return postedAt(line, reference) && ++moves == 4; }));

    // Stopped long enough that a move posted a whole second past the bound would still
    // be in the past at the wake.
    QElapsedTimer stall;
    int const stoppedAt = QTime::currentTime().msecsSinceStartOfDay() - reference;
    server.pause();
    stall.start();
    net::testing::waitUntil([&] { return stall.elapsed() >= 5500; }, 5500);
    int const wokenAt = QTime::currentTime().msecsSinceStartOfDay() - reference;
    std::size_t const heardBefore = alice.lines().size();
    server.resume();
    ASSERT_TRUE(alice.waitForLine([&](std::string const& line) {
        std::optional<int> const posted = postedAt(line, reference);
        return posted && *posted >= wokenAt;
    }));

    // A move stamped second S was posted within [S, S + 1 s).
    for (std::size_t i = heardBefore; i < alice.lines().size(); ++i)
        if (std::optional<int> const posted = postedAt(alice.lines()[i], reference)) {
            bool const beforeTheBound = *posted <= stoppedAt + 2000;
            bool const afterTheWake = *posted + 1000 > wokenAt - 500;
            EXPECT_TRUE(beforeTheBound || afterTheWake)
                << alice.lines()[i] << " posted " << *posted - stoppedAt << " ms or more after the stop";
        }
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

    // The server's network with `channels`, and the `others` after it.
    void writeConfig(std::vector<std::string> const& channels, std::string const& others = {})
    {
        std::string text = "[[network]]\nurl = \"irc://127.0.0.1:" + std::to_string(server.port()) + "\"\n";
        for (std::string const& channel : channels)
            text += channel;
        text += others;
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

    // The next notice the host sends that tells more than its status, without the
    // status, or empty when none comes in time. The status line last told is kept.
    std::string nextNotice()
    {
        std::optional<std::string> notice;
        while ((notice = receive()) && notice->empty()) {}
        return notice.value_or("");
    }

    // Reads notices until the status line is `expected`; false when it is not in time.
    bool waitForStatus(std::string const& expected)
    {
        while (status != expected)
            if (!receive())
                return false;
        return true;
    }

    // The next notice, less its status line, or nothing when none comes in time.
    std::optional<std::string> receive()
    {
        pollfd wait{.fd = manager_, .events = POLLIN, .revents = 0};
        if (::poll(&wait, 1, IrcTrainee::kWaitMs) != 1)
            return std::nullopt;
        char buffer[1024];
        ssize_t const size = ::recv(manager_, buffer, sizeof buffer, 0);
        if (size <= 0)
            return std::nullopt;
        std::string notice;
        std::istringstream lines(std::string(buffer, static_cast<std::size_t>(size)));
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("STATUS="))
                status = line.substr(7);
            else
                notice += (notice.empty() ? "" : "\n") + line;
        return notice;
    }

    int manager_ = -1;
    std::string status;
};

TEST_F(HostNoticeTest, TellsReadyWhenEveryChannelIsAskedForAndAgainAfterAReload)
{
    // The bot has asked for both channels, and is in both.
    EXPECT_EQ(nextNotice(), "READY=1");
    EXPECT_TRUE(waitForStatus("joined 2 of 2 channels"));

    // A file with a fault: the reload is over at once, and the status says why until
    // a reload is taken.
    writeConfig({std::string(kOne) + "who = \"nobody\"\n"});
    reload();
    EXPECT_THAT(nextNotice(), ::testing::StartsWith("RELOADING=1\nMONOTONIC_USEC="));
    EXPECT_EQ(nextNotice(), "READY=1");
    EXPECT_THAT(status,
        ::testing::MatchesRegex("joined 2 of 2 channels; the last reload was refused: .*drillhost\\.toml:"
                                "[0-9]+: network\\.channel\\.who: .*"));

    writeConfig({kOne, "[[network.channel]]\nname = \"#three\"\n"});
    reload();
    EXPECT_THAT(nextNotice(), ::testing::StartsWith("RELOADING=1\nMONOTONIC_USEC="));
    EXPECT_EQ(nextNotice(), "READY=1");
    EXPECT_TRUE(bob.waitForLine(botDoes(" PART #two")));
    EXPECT_TRUE(waitForStatus("joined 2 of 2 channels"));

    host.terminate();
    EXPECT_EQ(nextNotice(), "STOPPING=1");
    ASSERT_TRUE(host.waitForFinished(IrcTrainee::kWaitMs));
    EXPECT_EQ(host.exitCode(), 0);
}

// The same host with two more networks: one whose server takes the connection and
// never answers, one whose server is down.
class HostNoticeBoundTest : public HostNoticeTest {
protected:
    QStringList hostArguments() override
    {
        // A socket that listens but is never read: the kernel takes the connection.
        // One bound but not listening refuses it.
        for (auto [socket, listens] : {std::pair{&silent_, true}, std::pair{&down_, false}}) {
            *socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (::bind(*socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
                (listens && ::listen(*socket, 4) != 0) ||
                ::getsockname(*socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
                ADD_FAILURE() << std::strerror(errno);
            (listens ? silentPort_ : downPort_) = ntohs(address.sin_port);
        }
        std::string others;
        for (auto [port, channel] : {std::pair{silentPort_, "#silent"}, std::pair{downPort_, "#down"}})
            others += "[[network]]\nurl = \"irc://127.0.0.1:" + std::to_string(port) +
                "\"\n[[network.channel]]\nname = \"" + channel + "\"\n";
        writeConfig({kOne, "[[network.channel]]\nname = \"#two\"\n"}, others);
        return {"--config", folder.filePath("drillhost.toml")};
    }

    void TearDown() override
    {
        HostNoticeTest::TearDown();
        ::close(silent_);
        ::close(down_);
    }

    int silent_ = -1;
    int down_ = -1;
    int silentPort_ = 0;
    int downPort_ = 0;
};

TEST_F(HostNoticeBoundTest, ASilentServerIsCountedAfterTheBoundAndOneDownAtOnce)
{
    // Well before the silent server's login would time out, and with the channels of
    // the server that answers joined meanwhile.
    EXPECT_EQ(nextNotice(), "READY=1");
    EXPECT_TRUE(waitForStatus("joined 2 of 4 channels"));
    alice.say("!status");
    EXPECT_TRUE(alice.waitForMessage("Practice", "Drill: orbhunt; trainee: nobody."));
}

} // namespace
