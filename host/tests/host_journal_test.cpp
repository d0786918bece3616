// drillhost's log as the journal reads it, where systemd names the host's standard
// error in $JOURNAL_STREAM: every line at its priority, the faults at warning or
// above and nothing else there; and plain lines wherever standard error goes
// elsewhere.

#include "testing/irc_server.h"
#include "testing/irc_trainee.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using net::testing::IrcServer;
using net::testing::IrcTrainee;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// "DEVICE:INODE" of the file at `path`, as systemd writes it.
std::string identityOf(QString const& path)
{
    struct stat status {};
    if (::stat(path.toLocal8Bit().constData(), &status) != 0)
        return {};
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

bool write(QString const& path, std::string const& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// A drillhost whose standard error goes to a file of the test's own, with
// $JOURNAL_STREAM as given (unset for nothing).
class LoggedHost {
public:
    LoggedHost(QTemporaryDir const& folder, QStringList const& arguments, std::optional<std::string> journal)
        : log_(folder.filePath("stderr"))
    {
        write(log_, "");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("JOURNAL_STREAM");
        environment.remove("NOTIFY_SOCKET");
        if (journal)
            environment.insert("JOURNAL_STREAM", QString::fromStdString(*journal));
        process.setProcessEnvironment(environment);
        process.setStandardErrorFile(log_);
        process.start(PRACTICE_DRILLHOST, QStringList{"--no-record"} + arguments);
    }
    ~LoggedHost()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    LoggedHost(LoggedHost const&) = delete;
    LoggedHost& operator=(LoggedHost const&) = delete;

    QString const& logFile() const { return log_; }

    std::string log() const
    {
        QFile file(log_);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // Waits until the log holds `text`.
    bool logged(std::string const& text) const
    {
        return net::testing::waitUntil([&] { return log().find(text) != std::string::npos; });
    }

    QProcess process;

private:
    QString log_;
};

TEST(HostJournalTest, AFaultThatStopsTheHostIsAnErrorOnlyWhereStandardErrorIsTheJournal)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString const faulty = folder.filePath("faulty.toml");
    ASSERT_TRUE(write(faulty, "[[network]]\nurl = 6667\n[[network.channel]]\nname = \"#a\"\n"));
    QString const other = folder.filePath("other");
    ASSERT_TRUE(write(other, ""));
    std::string const line = "drillhost: " + faulty.toStdString() + ":2: network.url";
    struct Case {
        char const* name;
        // The journal's stream: the host's standard error, another file, or none.
        enum class Stream { Ours, Other, None } stream;
        std::string begins;
    };
    for (Case const& c : {Case{"the journal", Case::Stream::Ours, "<3>" + line},
             Case{"another file's stream", Case::Stream::Other, line}, Case{"no journal", Case::Stream::None, line}}) {
        SCOPED_TRACE(c.name);
        // The file exists before the host starts, so that its identity is known.
        ASSERT_TRUE(write(folder.filePath("stderr"), ""));
        std::optional<std::string> journal;
        if (c.stream != Case::Stream::None)
            journal = identityOf(c.stream == Case::Stream::Ours ? folder.filePath("stderr") : other);
        LoggedHost host(folder, {"--config", faulty}, journal);
        ASSERT_TRUE(host.process.waitForFinished(IrcTrainee::kWaitMs));
        EXPECT_EQ(host.process.exitCode(), 2);
        std::string const log = host.log();
        EXPECT_THAT(log, ::testing::StartsWith(c.begins)) << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
    }
}

// Every fault of a running host: a network given up (its port speaks TLS to a
// plain irc:// URL), a channel that refuses the bot, a refused reload, each a warning; the rest at info, a change that
// waits for a restart a notice.
TEST(HostJournalTest, TheWarningsAreEveryFaultAndNothingElse)
{
    if (!IrcServer::available())
        GTEST_SKIP() << "ngircd is not installed; ./practice test installs it";
    IrcServer secure({.tls = true});
    IrcServer open;
    ASSERT_TRUE(secure.start()) << secure.error();
    ASSERT_TRUE(open.start()) << open.error();
    // Alice holds #keyed with a key the bot is not given.
    IrcTrainee alice;
    ASSERT_TRUE(alice.join(open.port(), "Alice", "#keyed"));
    alice.sendRaw("MODE #keyed +k hidden\r\n");
    ASSERT_TRUE(
        alice.waitForLine([](std::string const& line) { return line.find(" MODE #keyed +k") != std::string::npos; }));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString const config = folder.filePath("drillhost.toml");
    irc::ChannelAddress const tls = secure.address("#one", true);
    std::string const secureAt = tls.host + ":" + std::to_string(tls.port);
    std::string const openAt = "127.0.0.1:" + std::to_string(open.port());
    auto const configText = [&](std::string const& nick) {
        return "[[network]]\nurl = \"irc://" + secureAt + "\"\n[[network.channel]]\nname = \"#one\"\n" +
            "[[network]]\nurl = \"irc://" + openAt + "\"\nnick = \"" + nick +
            "\"\n[[network.channel]]\nname = \"#open\"\n[[network.channel]]\nname = \"#keyed\"\n";
    };
    ASSERT_TRUE(write(config, configText("Practice")));
    ASSERT_TRUE(write(folder.filePath("stderr"), ""));
    LoggedHost host(folder, {"--config", config}, identityOf(folder.filePath("stderr")));
    ASSERT_TRUE(host.logged("<6>" + openAt + " #open: joined as Practice"));
    ASSERT_TRUE(host.logged("<4>" + secureAt + ": refused (this port speaks TLS: use ircs://)")) << host.log();
    ASSERT_TRUE(host.logged(" #keyed: refused (the channel needs a key)")) << host.log();

    ASSERT_TRUE(write(config, "[[network]]\nurl = 6667\n[[network.channel]]\nname = \"#a\"\n"));
    ::kill(static_cast<pid_t>(host.process.processId()), SIGHUP);
    ASSERT_TRUE(
        host.logged("<4>not reloaded, keeping the running configuration: " + config.toStdString() + ":2: network.url"))
        << host.log();
    ASSERT_TRUE(write(config, configText("Trainer")));
    ::kill(static_cast<pid_t>(host.process.processId()), SIGHUP);
    ASSERT_TRUE(host.logged("<5>" + openAt + ": the login changes when drillhost starts again"));
    ASSERT_TRUE(host.logged("<6>reloaded " + config.toStdString() + ": nothing changed"));
    host.process.terminate();
    ASSERT_TRUE(host.process.waitForFinished(IrcTrainee::kWaitMs));

    std::vector<std::string> faults;
    std::istringstream lines(host.log());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_THAT(line, ::testing::MatchesRegex("<[3-6]>.*"));
        if (line.starts_with("<3>") || line.starts_with("<4>"))
            faults.push_back(line.substr(3));
    }
    EXPECT_THAT(faults,
        UnorderedElementsAre(secureAt + ": refused (this port speaks TLS: use ircs://)",
            HasSubstr(" #keyed: refused ("), HasSubstr("not reloaded, keeping the running configuration: ")))
        << host.log();
    EXPECT_THAT(host.log(), HasSubstr("<6>stopping: saying goodbye\n"));
}

} // namespace
