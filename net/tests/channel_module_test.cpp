// A drill as its program runs it: played alone it loads no network library; asked for
// a channel, it loads the channel module and plays in the channel of a real server.

#include "testing/irc_server.h"
#include "testing/irc_trainee.h"

#include <QFile>
#include <QProcess>
#include <gmock/gmock.h>

#include <string>

namespace net {
namespace {

using testing::IrcServer;
using testing::IrcTrainee;
using testing::waitUntil;

// The libraries the process has mapped, read from /proc.
std::string mapsOf(QProcess const& process)
{
    QFile maps(QString("/proc/%1/maps").arg(process.processId()));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll().toStdString() : std::string();
}

class ChannelModuleTest : public ::testing::Test {
protected:
    void start(QStringList arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        arguments.prepend("--no-record");
        program.start(PRACTICE_PROGRAM, arguments);
        ASSERT_TRUE(program.waitForStarted(IrcTrainee::kWaitMs));
        // Its libraries are all mapped once Qt Widgets is, before main() runs.
        ASSERT_TRUE(waitUntil([this] { return mapsOf(program).find("libQt6Widgets") != std::string::npos; }));
    }

    void TearDown() override
    {
        program.terminate();
        if (!program.waitForFinished(IrcTrainee::kWaitMs))
            program.kill();
        program.waitForFinished();
    }

    QProcess program;
};

TEST_F(ChannelModuleTest, PlayedAloneItLoadsNoNetworkLibrary)
{
    start({});
    EXPECT_THAT(mapsOf(program), ::testing::Not(::testing::HasSubstr("libQt6Network")));
}

TEST_F(ChannelModuleTest, AskedForAChannelItLoadsTheModuleAndJoins)
{
    if (!IrcServer::available())
        GTEST_SKIP() << "ngircd is not installed; ./practice test installs it";
    IrcServer server;
    ASSERT_TRUE(server.start()) << server.error();
    IrcTrainee trainee;
    ASSERT_TRUE(trainee.join(server.port(), "NickName", "#practice"));
    start({"--channel", QString::fromStdString(server.url("#practice"))});
    // The bot says the drill's banner on joining.
    EXPECT_TRUE(trainee.waitForLine(
        [](std::string const& line) { return line.find(" PRIVMSG #practice :") != std::string::npos; }));
    EXPECT_THAT(mapsOf(program), ::testing::HasSubstr("practice-channel.so"));
    EXPECT_THAT(mapsOf(program), ::testing::HasSubstr("libQt6Network"));
}

} // namespace
} // namespace net
