// drillhost as it runs, against a real ngIRCd that the test starts: one process in
// two channels, a trainee playing orbhunt in one, and nothing of it in the other.

#include "testing/irc_server.h"
#include "testing/irc_trainee.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <string>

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
        host.start(PRACTICE_DRILLHOST,
            {"--record-folder", recordFolder.path(), QString::fromStdString(server.url("#one")),
                QString::fromStdString(server.url("#two"))});
        ASSERT_TRUE(host.waitForStarted(IrcTrainee::kWaitMs));
        for (IrcTrainee* trainee : {&alice, &bob})
            ASSERT_TRUE(trainee->waitForLine([](std::string const& line) {
                return line.starts_with(":Practice!") && line.find(" JOIN ") != std::string::npos;
            }));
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

} // namespace
