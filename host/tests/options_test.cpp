// drillhost's command line read with no process started: what it refuses and in which
// words, and the configuration its channels' URLs make.

#include "options.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Feeds argument lists to parseCommandLine, with the program's name put in front as main would
// receive it, and compares the status, message and options that come back. The last test carries
// parsed options on into configOf, with a resolver that answers from a fixed list, so no name is
// looked up. The tests share the process's environment: one that sets the variable named by
// kPasswordVariable unsets it after parsing, or a later parse would read it too.
CommandLine parsed(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "drillhost");
    return parseCommandLine(arguments);
}

TEST(HostOptionsTest, AWrongCommandLineIsOneFaultAndStatus2)
{
    ::unsetenv(kPasswordVariable);
    struct Case {
        std::vector<std::string> arguments;
        std::string fault;
    };
    // Each fault is the whole message up to the fixed ending that the loop adds, so a second fault
    // reported beside it, or a changed word, fails the comparison.
    Case const cases[] = {
        {{}, "no channel named"},
        {{"--config", "a.toml", "irc://h/#c"}, "--config names the channels: no URL goes with it"},
        {{"--config", "a.toml", "--key", "k"}, "--key goes in the configuration file, for each network or channel"},
        {{"--config", "a.toml", "--web", "127.0.0.1:1"},
            "--web goes in the configuration file, as [web] listen, with page = true for each channel shown"},
        {{"--insecure", "irc://h/#c"},
            "--insecure is for ircs:// channels: a plain irc:// connection has no certificate"},
        {{"--nick", "9lives", "irc://h/#c"},
            "--nick takes a nickname: a letter or one of []\\`_^{|} first, then those, digits and '-'"},
        {{"--key", "a,b", "irc://h/#c"}, "--key must be a word without spaces, commas or control characters"},
        {{"--record", "/var/lib/record.sqlite3", "irc://h/#c"},
            "--record must be a database's address, postgresql://USER@HOST:PORT/DATABASE (a host's own record is kept "
            "in the folder that --record-folder names)"},
        {{"--record", "postgresql://host@db:5432/practice", "--no-record", "irc://h/#c"},
            "--record and --no-record cannot both be given"},
    };
    for (Case const& c : cases) {
        CommandLine const line = parsed(c.arguments);
        EXPECT_FALSE(line.options) << c.fault;
        EXPECT_EQ(line.status, 2) << c.fault;
        EXPECT_EQ(line.message, c.fault + "; 'drillhost --help' lists the options");
    }
    // A password in the address is refused, and never said back.
    CommandLine const withPassword = parsed({"--record", "postgresql://host:s3cr3t@db:5432/practice", "irc://h/#c"});
    EXPECT_FALSE(withPassword.options);
    EXPECT_THAT(withPassword.message, StartsWith("--record: the address holds a password"));
    EXPECT_THAT(withPassword.message, Not(HasSubstr("s3cr3t")));
    ::setenv(kPasswordVariable, "two\nlines", 1);
    // The same URL, now with no option beside it, so the fault can only come from the variable.
    EXPECT_THAT(parsed({"irc://h/#c"}).message,
        StartsWith("the password in PRACTICE_IRC_PASSWORD is empty or holds a line end"));
    ::unsetenv(kPasswordVariable);
}

TEST(HostOptionsTest, HelpAndVersionAnswerAtOnce)
{
    for (char const* asked : {"--help", "-v"}) {
        // No channel is named here either, yet the status is 0 and not the 2 of an empty command
        // line: the request is answered before a missing channel counts as a fault.
        CommandLine const line = parsed({asked});
        EXPECT_FALSE(line.options);
        EXPECT_EQ(line.status, 0);
        EXPECT_THAT(
            line.message, StartsWith(asked == std::string("--help") ? "Usage: drillhost" : "drillhost (practice"));
    }
}

TEST(HostOptionsTest, TheChannelsOfOneServerByAnyOfItsNamesAreOneNetworkWhereAnyoneMayCommand)
{
    ::setenv(kPasswordVariable, "sesame", 1);
    CommandLine const line = parsed({"--key", "k", "--web", "127.0.0.1:8780", "irc://LOCALHOST/#a",
        "irc://127.0.0.1:6667/#b", "irc://127.0.0.1/#A", "ircs://127.0.0.1/#c"});
    ::unsetenv(kPasswordVariable);
    ASSERT_TRUE(line.options) << line.message;
    // The variable is already unset, so the password must have been taken into the options while
    // parsing.
    EXPECT_EQ(line.options->password, "sesame");
    Resolver const resolve = [](std::string const&) { return std::vector<std::string>{"127.0.0.1"}; };
    std::string error;
    std::optional<Config> const config = configOf(*line.options, resolve, {}, error);
    ASSERT_TRUE(config) << error;
    ASSERT_EQ(config->networks.size(), 2u);
    NetworkConfig const& plain = config->networks[0];
    EXPECT_EQ(plain.nick, "Practice");
    ASSERT_EQ(plain.channels.size(), 2u);
    EXPECT_EQ(plain.channels[0].name, "#a");
    EXPECT_EQ(plain.channels[0].key, "k");
    EXPECT_TRUE(plain.channels[0].page);
    EXPECT_EQ(plain.channels[0].who, Who{});
    EXPECT_EQ(plain.channels[1].name, "#b");
    EXPECT_TRUE(config->networks[1].server.tls);
    EXPECT_EQ(config->webListen, "127.0.0.1:8780");

    // The file is opened by configOf, not by the parser, so a missing one shows up here, with its
    // path at the head of the error.
    EXPECT_FALSE(configOf({.configFile = "/no/such/drillhost.toml"}, resolve, {}, error));
    EXPECT_THAT(error, StartsWith("/no/such/drillhost.toml: cannot be read: "));
}

} // namespace
} // namespace host
