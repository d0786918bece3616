// Two drillhost on one record in PostgreSQL, with the same channels on two linked
// ngIRCd, all started by the test: each channel is served by one host at a time; a
// host killed with kill -9 has its channels joined by the other within the bound, and
// one stopped with SIGTERM at once; the record holds every attempt of both, once,
// through a restart of the database in the middle of a play.

#include "address.h"
#include "drill_list.h"
#include "pg_store.h"
#include "testing/irc_server.h"
#include "testing/irc_trainee.h"
#include "testing/postgres_server.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace {

using net::testing::IrcServer;
using net::testing::IrcTrainee;
using net::testing::waitUntil;
using record::testing::PostgresServer;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kPassword[] = "lease 'n' record: s3cr3t";

// A host whose log the test reads as it comes.
struct Host {
    Host()
    {
        QObject::connect(&process, &QProcess::readyReadStandardError,
            [this] { log += process.readAllStandardError().toStdString(); });
    }
    ~Host()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    bool logs(std::string const& text, int timeoutMs = IrcTrainee::kWaitMs)
    {
        return waitUntil([&] { return log.find(text) != std::string::npos; }, timeoutMs);
    }
    bool start(std::string const& config, std::string const& folder)
    {
        process.start(PRACTICE_DRILLHOST,
            {"--config", QString::fromStdString(config), "--record-folder", QString::fromStdString(folder)});
        return process.waitForStarted(IrcTrainee::kWaitMs);
    }

    QProcess process;
    std::string log;
};

// The nickname of the bot whose JOIN to `channel` came last, if one has.
std::string botIn(IrcTrainee const& trainee, std::string const& channel, std::string const& self)
{
    std::string bot;
    for (std::string const& line : trainee.lines()) {
        std::size_t const join = line.find(" JOIN ");
        if (!line.starts_with(":") || join == std::string::npos || line.find(channel, join) == std::string::npos)
            continue;
        std::string const nick = line.substr(1, line.find('!') - 1);
        if (nick != self)
            bot = nick;
    }
    return bot;
}

// How many bots have joined `channel` since the trainee did.
int botsJoined(IrcTrainee const& trainee, std::string const& channel, std::string const& self)
{
    int bots = 0;
    for (std::string const& line : trainee.lines()) {
        std::size_t const join = line.find(" JOIN ");
        if (line.starts_with(":") && join != std::string::npos && line.find(channel, join) != std::string::npos &&
            line.substr(1, line.find('!') - 1) != self)
            ++bots;
    }
    return bots;
}

// Plays orbhunt as `trainee` with `bot` in `channel` until the wisket is caught: three
// follows and a catch; `midway` runs before the catch.
void playOrbhunt(IrcTrainee& trainee, std::string const& name, std::string const& bot, std::string const& channel,
    std::function<void()> const& midway = {})
{
    for (auto const& [line, reply] :
        {std::pair<std::string, std::string>{"!drill orbhunt", "The drill is orbhunt now."},
            {"!train", name + " trains at orbhunt now."}, {"!delay 0.5", "Delay: 0.5 sec."}}) {
        trainee.sayIn(channel, line);
        ASSERT_TRUE(trainee.waitForMessageIn(channel, bot, reply)) << line;
    }
    trainee.sayIn(channel, "!start");
    std::string const marker = " PRIVMSG " + channel + " :(Wisket)";
    for (int follow = 0; follow < 3; ++follow) {
        std::string move;
        ASSERT_TRUE(trainee.waitForLine([&](std::string const& line) {
            std::size_t const at = line.find(marker);
            if (!line.starts_with(":" + bot + "!") || at == std::string::npos)
                return false;
            move = line.substr(at + marker.size());
            return true;
        }));
        trainee.sayIn(channel, move);
    }
    if (midway)
        midway();
    trainee.sayIn(channel, "::catches::");
    ASSERT_TRUE(trainee.waitForMessageIn(channel, bot, "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------"));
}

class SharedRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IrcServer::available())
            GTEST_SKIP() << "ngircd is not installed; ./practice test installs it";
        if (!PostgresServer::available())
            GTEST_SKIP() << PostgresServer::kSkipped;
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(database.start()) << database.error();
        std::string error;
        address = *record::postgres::parseAddress(database.addDatabase("drillhosts", kPassword), error);
        passwordFile = folder.filePath("record-password").toStdString();
        std::ofstream(passwordFile) << kPassword << "\n";
        second.linkTo(first);
        ASSERT_TRUE(first.start()) << first.error();
        ASSERT_TRUE(second.start()) << second.error();
        ASSERT_TRUE(second.waitForLink(first));
    }

    // The same configuration for every host but its name. The servers are linked, one
    // network, so each connection of a host has a nickname of its own.
    std::string configOf(std::string const& hostName, int leaseSeconds)
    {
        std::string const file = folder.filePath(QString::fromStdString(hostName + ".toml")).toStdString();
        std::ofstream(file) << "record = \"" << address.text << "\"\nrecord_password_file = \"" << passwordFile
                            << "\"\nhost_name = \"" << hostName << "\"\nlease_seconds = " << leaseSeconds
                            << "\n\n[[network]]\nurl = \"irc://127.0.0.1:" << first.port()
                            << "\"\nnick = \"One\"\n\n[[network.channel]]\nname = \"#one\"\n\n[[network]]\nurl = "
                               "\"irc://127.0.0.1:"
                            << second.port() << "\"\nnick = \"Two\"\n\n[[network.channel]]\nname = \"#two\"\n";
        return file;
    }
    std::string stateOf(std::string const& hostName)
    {
        QDir(folder.path()).mkpath(QString::fromStdString(hostName));
        return folder.filePath(QString::fromStdString(hostName)).toStdString();
    }
    std::string one() const { return "127.0.0.1:" + std::to_string(first.port()) + " #one"; }
    std::string two() const { return "127.0.0.1:" + std::to_string(second.port()) + " #two"; }

    std::int64_t attempts() const
    {
        return record::postgres::PgStore::open(
            address, {.drills = practice::drills(), .ownRecord = false, .password = kPassword})
            ->count();
    }

    QTemporaryDir folder;
    PostgresServer database;
    record::postgres::Address address;
    std::string passwordFile;
    IrcServer first{{.name = "one.practice.test", .penalties = false}};
    IrcServer second{{.name = "two.practice.test", .penalties = false}};
};

TEST_F(SharedRecordTest, AHostKilledHasItsChannelsJoinedByTheOtherAndTheRecordKeepsEveryAttemptOnce)
{
    IrcTrainee alice;
    ASSERT_TRUE(alice.join(first.port(), "Alice", "#one"));
    IrcTrainee bob;
    ASSERT_TRUE(bob.join(second.port(), "Bob", "#two"));

    Host a;
    ASSERT_TRUE(a.start(configOf("host-a", 6), stateOf("host-a")));
    ASSERT_TRUE(a.logs(one() + ": served by host-a")) << a.log;
    ASSERT_TRUE(a.logs(two() + ": served by host-a")) << a.log;
    ASSERT_TRUE(waitUntil([&] { return !botIn(alice, "#one", "Alice").empty(); }));
    Host b;
    ASSERT_TRUE(b.start(configOf("host-b", 6), stateOf("host-b")));
    ASSERT_TRUE(b.logs(one() + ": served by host-a")) << b.log;
    ASSERT_TRUE(b.logs(two() + ": served by host-a")) << b.log;

    std::string const botA = botIn(alice, "#one", "Alice");
    playOrbhunt(alice, "Alice", botA, "#one");
    alice.sayIn("#one", "!status");
    ASSERT_TRUE(alice.waitForLine([&](std::string const& line) {
        return line.starts_with(":" + botA + "!") && line.find("served by host-a") != std::string::npos;
    }));
    // Only A has been in the channels.
    EXPECT_EQ(botsJoined(alice, "#one", "Alice"), 1) << a.log << b.log;
    EXPECT_EQ(botsJoined(bob, "#two", "Bob"), 1) << a.log << b.log;
    ASSERT_TRUE(waitUntil([&] { return attempts() == 4; })) << attempts();

    // A dies: B takes its channels once their leases lapse.
    auto const killed = std::chrono::steady_clock::now();
    a.process.kill();
    ASSERT_TRUE(b.logs(one() + ": served by host-b")) << b.log;
    ASSERT_TRUE(waitUntil([&] { return botsJoined(alice, "#one", "Alice") == 2; }));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(20));
    ASSERT_TRUE(b.logs(two() + ": served by host-b")) << b.log;

    // A play with B, the database restarted in its middle: recording pauses and
    // resumes, and B stays in the channel.
    // B may take the nickname A had, which its death set free.
    std::string const botB = botIn(alice, "#one", "Alice");
    playOrbhunt(alice, "Alice", botB, "#one", [&] {
        database.stop();
        ASSERT_TRUE(database.start()) << database.error();
    });
    ASSERT_TRUE(waitUntil([&] { return attempts() == 8; })) << attempts() << "\n" << b.log;
    EXPECT_EQ(botsJoined(alice, "#one", "Alice"), 2);

    // B's figures hold A's attempts too.
    alice.sayIn("#one", "!stats");
    ASSERT_TRUE(alice.waitForLine([&](std::string const& line) {
        return line.starts_with(":" + botB + "!") && line.find("before it: 3 follow attempts") != std::string::npos;
    })) << b.log;
    EXPECT_EQ(attempts(), 8);
    for (Host const* host : {&a, &b})
        EXPECT_THAT(host->log, Not(HasSubstr(kPassword)));
}

TEST_F(SharedRecordTest, AHostStoppedHandsItsChannelsOverAtOnce)
{
    IrcTrainee alice;
    ASSERT_TRUE(alice.join(first.port(), "Alice", "#one"));
    // Leases far longer than the test waits: only their handing back lets B in.
    Host a;
    ASSERT_TRUE(a.start(configOf("host-a", 120), stateOf("host-a")));
    ASSERT_TRUE(a.logs(one() + ": served by host-a")) << a.log;
    Host b;
    ASSERT_TRUE(b.start(configOf("host-b", 120), stateOf("host-b")));
    ASSERT_TRUE(b.logs(one() + ": served by host-a")) << b.log;
    ASSERT_TRUE(waitUntil([&] { return botsJoined(alice, "#one", "Alice") == 1; })) << a.log << b.log;

    a.process.terminate();
    ASSERT_TRUE(a.process.waitForFinished(IrcTrainee::kWaitMs));
    EXPECT_THAT(a.log, HasSubstr("handing the leases back"));
    ASSERT_TRUE(b.logs(one() + ": served by host-b", 30'000)) << b.log;
    ASSERT_TRUE(b.logs(two() + ": served by host-b", 30'000)) << b.log;
    ASSERT_TRUE(waitUntil([&] { return botsJoined(alice, "#one", "Alice") == 2; }));
}

} // namespace
