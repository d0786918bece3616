// drillhost refusing what it is started with: one line on standard error that names
// what is wrong, where it stands and never a password, and status 2, before any
// connection is made.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(HostCommandLineTest, AWrongOptionURLOrFileIsOneLineThatNamesItAndStatus2)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::string const dir = folder.path().toStdString();
    std::string const config = dir + "/drillhost.toml";
    std::string const missing = dir + "/no-such-pass";
    QFile file(QString::fromStdString(config));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[[network]]\nurl = \"irc://127.0.0.1:1\"\npassword_file = \"" + missing +
        "\"\n[[network.channel]]\nname = \"#team\"\n")
                   .c_str());
    file.close();
    std::string const seeHelp = "; 'drillhost --help' lists the options\n";
    struct Case {
        std::vector<std::string> arguments;
        // The whole line, or its beginning where the system's words follow.
        std::string line;
        bool whole = true;
    };
    Case const cases[] = {
        {{"--bogus"}, "drillhost: unknown option '--bogus'" + seeHelp},
        {{"-x", "irc://h/#c"}, "drillhost: unknown option '-x'" + seeHelp},
        {{"--nick"}, "drillhost: missing value after '--nick'" + seeHelp},
        {{"irc://h:99999/#c"},
            "drillhost: 'irc://h:99999/#c': the port in the channel address is not a number from 1 to 65535; a "
            "channel URL looks like irc://127.0.0.1:6667/#practice" +
                seeHelp},
        {{"ircs://bot:hunter2@irc.example.org/#c"},
            "drillhost: 'ircs://...@irc.example.org/#c': the channel address holds a user name or password", false},
        {{"--password-file", missing, "irc://h/#c"},
            "drillhost: --password-file '" + missing + "' cannot be read: ", false},
        {{"--config", config},
            "drillhost: " + config + ":3: network.password_file: '" + missing +
                "' (the password of 127.0.0.1:1) cannot be read: ",
            false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        QStringList arguments{"--no-record"};
        for (std::string const& argument : c.arguments)
            arguments << QString::fromStdString(argument);
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("PRACTICE_IRC_PASSWORD");
        host.setProcessEnvironment(environment);
        host.start(PRACTICE_DRILLHOST, arguments);
        ASSERT_TRUE(host.waitForFinished(30'000));
        std::string const error = host.readAllStandardError().toStdString();
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 2);
        EXPECT_EQ(host.readAllStandardOutput().toStdString(), "");
        if (c.whole)
            EXPECT_EQ(error, c.line);
        else
            EXPECT_THAT(error, ::testing::StartsWith(c.line));
        EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
        EXPECT_THAT(error, Not(HasSubstr("hunter2")));
    }
}

} // namespace
