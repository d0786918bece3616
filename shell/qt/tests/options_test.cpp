#include "qt/application.h"
#include "qt/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

namespace shell::qt {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

ProgramInfo const kInfo{.name = "orbhunt",
    .desktopId = "org.practicesuite.orbhunt",
    .summary = "Catch practice for a chat-channel team game",
    .drill = "Practise catching",
    .scriptedPlayer = "Wisket"};

CommandLine parse(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "orbhunt");
    return parseCommandLine(kInfo, arguments);
}

// A wrong command line ends the program with status 2 and one line that says why.
void expectRefused(CommandLine const& commandLine, std::string const& why)
{
    EXPECT_EQ(commandLine.exitStatus, 2);
    EXPECT_THAT(commandLine.message, StartsWith("orbhunt: "));
    EXPECT_THAT(commandLine.message, HasSubstr(why));
    EXPECT_EQ(commandLine.message.find('\n'), commandLine.message.size() - 1) << commandLine.message;
}

class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override { unsetenv(kPasswordVariable); }
    void TearDown() override { unsetenv(kPasswordVariable); }

    std::string file(std::string const& contents)
    {
        std::string const path = folder_.filePath("password").toStdString();
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    QTemporaryDir folder_;
};

TEST(OptionsTest, NoOptionsOpenThePracticeWindowAsBefore)
{
    CommandLine const commandLine = parse({});
    EXPECT_FALSE(commandLine.exitStatus);
    EXPECT_TRUE(commandLine.options.record);
    EXPECT_FALSE(commandLine.options.channel);
    EXPECT_FALSE(commandLine.options.quietLines);
    EXPECT_EQ(commandLine.qtArguments, std::vector<std::string>{"orbhunt"});
}

TEST(OptionsTest, HelpAndVersionAnswerAtOnce)
{
    for (std::string const help : {"--help", "-h"}) {
        CommandLine const commandLine = parse({"--no-record", help});
        EXPECT_EQ(commandLine.exitStatus, 0);
        EXPECT_THAT(commandLine.message, StartsWith("Usage: orbhunt [OPTION]...\nCatch practice for"));
        for (char const* word : {"--no-record", "--channel URL", "--key KEY", "--nick NICK", "--password-file FILE",
                 "--insecure", "--quiet-lines", "ircs://HOST[:PORT]/#CHANNEL", "6667 unless", "6697 unless",
                 "PRACTICE_IRC_PASSWORD", "instead of Wisket", "record.sqlite3", "Exit status:"})
            EXPECT_THAT(commandLine.message, HasSubstr(word));
    }
    for (std::string const version : {"--version", "-v"}) {
        CommandLine const commandLine = parse({version});
        EXPECT_EQ(commandLine.exitStatus, 0);
        EXPECT_THAT(commandLine.message, StartsWith("orbhunt (practice suite) " PRACTICE_VERSION "\n"));
        EXPECT_THAT(commandLine.message, HasSubstr("GPLv3+"));
    }
}

TEST(OptionsTest, FlagsAndQtsOwnOptionsAreRead)
{
    CommandLine const commandLine = parse({"--no-record", "--quiet-lines", "-platform", "offscreen", "-reverse",
        "--channel=ircs://irc.example.org/#practice", "--insecure", "--key", "sesame", "--nick", "[Wisket]_2"});
    ASSERT_FALSE(commandLine.exitStatus) << commandLine.message;
    Options const& options = commandLine.options;
    EXPECT_FALSE(options.record);
    EXPECT_TRUE(options.quietLines);
    EXPECT_TRUE(options.insecure);
    EXPECT_EQ(options.key, "sesame");
    EXPECT_EQ(options.nick, "[Wisket]_2");
    EXPECT_EQ(commandLine.qtArguments, (std::vector<std::string>{"orbhunt", "-platform", "offscreen", "-reverse"}));
}

TEST(OptionsTest, ChannelUrlsNameServerPortAndChannel)
{
    struct Case {
        char const* url;
        bool tls;
        char const* host;
        int port;
        char const* channel;
    };
    for (Case const& c : {
             Case{"irc://irc.example.org/#practice", false, "irc.example.org", 6667, "#practice"},
             Case{"ircs://irc.example.org/#practice", true, "irc.example.org", 6697, "#practice"},
             Case{"irc://127.0.0.1:7000/practice", false, "127.0.0.1", 7000, "#practice"},
             Case{"ircs://[::1]:6697/%23practice", true, "::1", 6697, "#practice"},
             Case{"IRCS://Irc.Example.ORG/#Practice", true, "Irc.Example.ORG", 6697, "#Practice"},
             Case{"irc://irc.example.org/##chat", false, "irc.example.org", 6667, "##chat"},
             Case{"irc://irc.example.org/&local", false, "irc.example.org", 6667, "&local"},
         }) {
        CommandLine const commandLine = parse({"--channel", c.url});
        ASSERT_TRUE(commandLine.options.channel) << c.url << ": " << commandLine.message;
        irc::ChannelAddress const& address = *commandLine.options.channel;
        EXPECT_EQ(address.tls, c.tls) << c.url;
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.channel, c.channel) << c.url;
    }
}

TEST(OptionsTest, WrongChannelUrlsAreRefusedWithTheReason)
{
    struct Case {
        char const* url;
        char const* why;
    };
    for (Case const& c : {
             Case{"http://irc.example.org/#practice", "starts with irc:// or ircs://"},
             Case{"irc.example.org/#practice", "starts with irc:// or ircs://"},
             Case{"irc:///#practice", "names no server"},
             Case{"irc://irc.example.org", "names no channel"},
             Case{"irc://irc.example.org/#", "names no channel"},
             Case{"irc://irc.example.org/%23", "names no channel"},
             Case{"irc://irc.example.org:0/#practice", "not a number from 1 to 65535"},
             Case{"irc://irc.example.org/#a b", "space"},
             Case{"irc://irc.example.org/%07bell", "control character"},
             Case{"irc://irc.example.org/practice?key=sesame", "give the channel's key with --key"},
         }) {
        SCOPED_TRACE(c.url);
        expectRefused(parse({"--channel", c.url}), c.why);
    }
}

TEST(OptionsTest, APasswordInTheUrlIsRefusedAndNeverRepeated)
{
    for (char const* url :
        {"ircs://bot:hunter2@irc.example.org/#practice", "ircs://bot:hunter2@irc.example.org:99999/"}) {
        CommandLine const commandLine = parse({"--channel", url});
        EXPECT_EQ(commandLine.exitStatus, 2);
        EXPECT_THAT(commandLine.message, Not(HasSubstr("hunter2")));
    }
    expectRefused(
        parse({"--channel", "ircs://bot:hunter2@irc.example.org/#practice"}), "holds a user name or password");
}

TEST(OptionsTest, WrongOptionsAreRefusedWithTheReason)
{
    std::string const url = "ircs://irc.example.org/#practice";
    struct Case {
        std::vector<std::string> arguments;
        std::string why;
    };
    for (Case const& c : std::vector<Case>{
             {{"--frobnicate"}, "unknown option '--frobnicate'; 'orbhunt --help' lists the options"},
             {{"-frobnicate=3"}, "unknown option '-frobnicate'"},
             {{"practice"}, "unexpected argument 'practice'"},
             {{"--", "--help"}, "unexpected argument '--help'"},
             {{"--channel"}, "missing value after '--channel'; 'orbhunt --help'"},
             {{"--help=yes"}, "unexpected value after '--help'"},
             {{"--key", "sesame"}, "--key needs --channel"},
             {{"--nick", "Wisket2"}, "--nick needs --channel"},
             {{"--password-file", "/dev/null"}, "--password-file needs --channel"},
             {{"--insecure"}, "--insecure needs --channel"},
             {{"--channel", "irc://irc.example.org/#practice", "--insecure"}, "--insecure is for ircs:// channels"},
             {{"--channel", url, "--channel", url}, "--channel is given more than once"},
             {{"--channel", url, "--key", "a b"}, "--key must be a word"},
             {{"--channel", url, "--key", "a,b"}, "--key must be a word"},
             {{"--channel", url, "--key", ""}, "--key must be a word"},
             {{"--channel", url, "--nick", "2fast"}, "--nick '2fast' is no nickname"},
             {{"--channel", url, "--nick", "-dash"}, "is no nickname"},
             {{"--channel", url, "--nick", "Zoë"}, "is no nickname"},
             {{"--channel", url, "--nick", "two words"}, "is no nickname"},
             {{"--channel", url, "--nick", ""}, "is no nickname"},
         }) {
        SCOPED_TRACE(c.arguments.back());
        expectRefused(parse(c.arguments), c.why);
    }
}

TEST_F(PasswordTest, ComesFromTheFileElseFromTheEnvironment)
{
    std::string const url = "ircs://irc.example.org/#practice";
    EXPECT_EQ(parse({"--channel", url, "--password-file", file("hunter2\n")}).options.password.reveal(), "hunter2");
    EXPECT_EQ(parse({"--channel", url, "--password-file", file("hunter2\r\nsecond line\n")}).options.password.reveal(),
        "hunter2");
    EXPECT_EQ(
        parse({"--channel", url, "--password-file", file("no line end")}).options.password.reveal(), "no line end");
    setenv(kPasswordVariable, "from the environment", 1);
    EXPECT_EQ(parse({"--channel", url}).options.password.reveal(), "from the environment");
    EXPECT_EQ(parse({"--channel", url, "--password-file", file("hunter2\n")}).options.password.reveal(), "hunter2");
    // Without a channel there is nothing to log in to.
    EXPECT_EQ(parse({}).options.password.reveal(), "");
}

TEST_F(PasswordTest, AFileWithNoPasswordIsRefusedWithoutRepeatingIt)
{
    std::string const url = "ircs://irc.example.org/#practice";
    expectRefused(
        parse({"--channel", url, "--password-file", folder_.filePath("missing").toStdString()}), "cannot be read");
    expectRefused(parse({"--channel", url, "--password-file", folder_.path().toStdString()}), "cannot be read");
    expectRefused(parse({"--channel", url, "--password-file", file("")}), "holds no password");
    expectRefused(parse({"--channel", url, "--password-file", file("\n")}), "holds no password");
    expectRefused(
        parse({"--channel", url, "--password-file", file(std::string(5000, 'x'))}), "no line end in its first");
    CommandLine const withNul = parse({"--channel", url, "--password-file", file(std::string("hunter2\0x\n", 10))});
    expectRefused(withNul, "holds no password");
    EXPECT_THAT(withNul.message, Not(HasSubstr("hunter2")));
    setenv(kPasswordVariable, "hunter2\nx", 1);
    CommandLine const withLineEnd = parse({"--channel", url});
    expectRefused(withLineEnd, "PRACTICE_IRC_PASSWORD holds a line end");
    EXPECT_THAT(withLineEnd.message, Not(HasSubstr("hunter2")));
}

} // namespace
} // namespace shell::qt
