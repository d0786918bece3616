// drillhost stopped while another program holds its record locked, against a real
// ngIRCd that the test starts: it ends soon all the same, keeps the attempts it could
// not write beside the record, and its next start writes them in.

#include "drill_list.h"
#include "places.h"
#include "settings.h"
#include "store.h"
#include "testing/irc_server.h"
#include "testing/irc_trainee.h"
#include "waiting.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <chrono>
#include <string>

namespace {

using net::testing::IrcServer;
using net::testing::IrcTrainee;
using net::testing::waitUntil;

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
    bool logs(std::string const& text)
    {
        return waitUntil([&] { return log.find(text) != std::string::npos; });
    }

    QProcess process;
    std::string log;
};

// Plays orbhunt as `trainee` until the wisket is caught: three follows and a catch.
void playOrbhunt(IrcTrainee& trainee)
{
    for (auto const& [line, reply] : {std::pair{"!drill orbhunt", "The drill is orbhunt now."},
             {"!train", "Alice trains at orbhunt now."}, {"!delay 0.5", "Delay: 0.5 sec."}}) {
        trainee.say(line);
        ASSERT_TRUE(trainee.waitForMessage("Practice", reply)) << line;
    }
    trainee.say("!start");
    std::string const marker = " PRIVMSG #one :(Wisket)";
    for (int follow = 0; follow < 3; ++follow) {
        std::string move;
        ASSERT_TRUE(trainee.waitForLine([&](std::string const& line) {
            std::size_t const at = line.find(marker);
            if (!line.starts_with(":Practice!") || at == std::string::npos)
                return false;
            move = line.substr(at + marker.size());
            return true;
        }));
        trainee.say(move);
    }
    trainee.say("::catches::");
    ASSERT_TRUE(trainee.waitForMessage("Practice", "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------"));
}

TEST(HostStopTest, SigtermUnderALockEndsSoonKeepsTheAttemptsAndTheNextStartWritesThemIn)
{
    if (!IrcServer::available())
        GTEST_SKIP() << "ngircd is not installed; ./practice test installs it";
    IrcServer server;
    ASSERT_TRUE(server.start()) << server.error();
    IrcTrainee alice;
    ASSERT_TRUE(alice.join(server.port(), "Alice", "#one"));
    ASSERT_TRUE(alice.unthrottle(server.oper().name, server.oper().password));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    record::Places const places = record::Places::forHost(folder.path().toStdString());
    record::Store::open(places.database, practice::drills());
    // Another program holds the record for longer than any stop may wait.
    std::optional<record::sqlite::Connection> holder(std::in_place, places.database);
    holder->exec("BEGIN EXCLUSIVE");

    QStringList const arguments{"--record-folder", folder.path(), QString::fromStdString(server.url("#one"))};
    auto const joined = [](std::string const& line) {
        return line.starts_with(":Practice!") && line.find(" JOIN ") != std::string::npos;
    };
    {
        Host host;
        host.process.start(PRACTICE_DRILLHOST, arguments);
        ASSERT_TRUE(host.process.waitForStarted(IrcTrainee::kWaitMs));
        ASSERT_TRUE(alice.waitForLine(joined));
        playOrbhunt(alice);
        auto const stopping = std::chrono::steady_clock::now();
        host.process.terminate();
        ASSERT_TRUE(waitUntil([&] { return host.process.state() == QProcess::NotRunning; }));
        // Far more than the host needs and far less than the lock's wait, which the
        // host once waited out for each attempt; its own bound is tested on the recorder.
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
        EXPECT_EQ(host.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.process.exitCode(), 0);
        EXPECT_THAT(host.log, ::testing::HasSubstr("recording ended with 4 attempts not written into"));
        EXPECT_THAT(host.log, ::testing::HasSubstr("; they wait in \""));
    }
    std::vector<std::filesystem::path> const waiting = record::waitingBeside(places.database);
    ASSERT_EQ(waiting.size(), 1u);
    std::optional<record::OffNote> const note = record::readOffNote(places.offNote);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->state, record::OffNote::State::Ended);
    EXPECT_EQ(note->waitingIn, waiting[0]);
    EXPECT_TRUE(note->writerEnded);

    holder.reset();
    {
        Host host;
        host.process.start(PRACTICE_DRILLHOST, arguments);
        ASSERT_TRUE(host.process.waitForStarted(IrcTrainee::kWaitMs));
        EXPECT_TRUE(host.logs("the 4 attempts that waited in \"" + waiting[0].string() + "\" are written into"))
            << host.log;
        host.process.terminate();
        ASSERT_TRUE(waitUntil([&] { return host.process.state() == QProcess::NotRunning; }));
    }
    EXPECT_TRUE(record::waitingBeside(places.database).empty());
    EXPECT_FALSE(record::readOffNote(places.offNote));
    std::vector<std::string> kinds;
    record::Store::view(places.database, practice::drills())
        .forEach(std::nullopt, [&](record::StoredAttempt const& stored) {
            kinds.push_back(std::string(stored.attempt.kind.name) + " by " + stored.attempt.nickname + " in " +
                stored.attempt.channel);
        });
    EXPECT_THAT(kinds,
        ::testing::ElementsAre(
            "follow by Alice in #one", "follow by Alice in #one", "follow by Alice in #one", "catch by Alice in #one"));
}

} // namespace
