#include "irc/options.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace irc {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { unsetenv(kPasswordVariable); }
    void TearDown() override
    {
        unsetenv(kPasswordVariable);
        std::filesystem::remove(file);
    }

    std::string writeFile(std::string const& content)
    {
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }

    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("practice-password-" + std::to_string(getpid()));
};

TEST_F(OptionsTest, MakesTheClientsConfigurationFromTheOptions)
{
    ConfigRead read = clientConfig({.url = "ircs://irc.example.org/practice",
                                       .key = "sesame",
                                       .passwordFile = writeFile("hunter2\r\nsecond line\n"),
                                       .insecure = true},
        "Wisket");
    ASSERT_TRUE(read.config) << read.error;
    EXPECT_EQ(read.config->address.host, "irc.example.org");
    EXPECT_EQ(read.config->address.channel, "#practice");
    EXPECT_TRUE(read.config->address.tls);
    EXPECT_TRUE(read.config->insecure);
    EXPECT_EQ(read.config->key, "sesame");
    EXPECT_EQ(read.config->nick, "Wisket");
    EXPECT_EQ(read.config->password.reveal(), "hunter2");

    setenv(kPasswordVariable, "from-the-environment", 1);
    read = clientConfig({.url = "irc://irc.example.org/#practice", .nick = "Coach"}, "Wisket");
    ASSERT_TRUE(read.config) << read.error;
    EXPECT_EQ(read.config->nick, "Coach");
    EXPECT_EQ(read.config->password.reveal(), "from-the-environment");
}

TEST_F(OptionsTest, SaysWhyOptionsMakeNoChannelWithoutShowingThePassword)
{
    EXPECT_THAT(clientConfig({.url = "irc.example.org"}, "Wisket").error, HasSubstr("irc://"));
    EXPECT_THAT(clientConfig({.url = "irc://h/#c", .key = "two words"}, "Wisket").error, HasSubstr("key"));
    EXPECT_THAT(clientConfig({.url = "irc://h/#c", .passwordFile = "/nonexistent/password"}, "Wisket").error,
        HasSubstr("cannot read the password file /nonexistent/password"));
    std::string const error =
        clientConfig({.url = "irc://h/#c", .key = "a b", .passwordFile = writeFile("hunter2\n")}, "Wisket").error;
    EXPECT_THAT(error, Not(HasSubstr("hunter2")));
    EXPECT_THAT(clientConfig({.url = "irc://h/#c", .passwordFile = writeFile("\nhunter2\n")}, "Wisket").error,
        HasSubstr("holds no password on its first line"));
}

} // namespace
} // namespace irc
