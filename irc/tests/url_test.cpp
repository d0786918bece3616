#include "url.h"

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

namespace irc {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct UrlCase {
    std::string url;
    std::string host;
    std::uint16_t port;
    bool tls;
    std::string channel;
};

TEST(UrlTest, ReadsTheChannelAddressesUsersWrite)
{
    std::vector<UrlCase> const cases = {
        {"irc://irc.example.org/#practice", "irc.example.org", 6667, false, "#practice"},
        {"ircs://irc.example.org/#practice", "irc.example.org", 6697, true, "#practice"},
        {"irc://127.0.0.1:16667/#practice", "127.0.0.1", 16667, false, "#practice"},
        {"ircs://irc.example.org:7000/practice", "irc.example.org", 7000, true, "#practice"},
        {"irc://irc.example.org#practice", "irc.example.org", 6667, false, "#practice"},
        {"irc://irc.example.org/%23practice", "irc.example.org", 6667, false, "#practice"},
        {"irc://irc.example.org/##practice", "irc.example.org", 6667, false, "##practice"},
        {"irc://irc.example.org/&local", "irc.example.org", 6667, false, "&local"},
        {"irc://irc.example.org/#practice,needkey", "irc.example.org", 6667, false, "#practice"},
        {"IRCS://Irc.Example.Org/#Practice", "Irc.Example.Org", 6697, true, "#Practice"},
        {"  irc://[::1]:6668/#practice ", "::1", 6668, false, "#practice"},
        {"irc://[::1]/#practice", "::1", 6667, false, "#practice"},
        {"irc://host:/#practice", "host", 6667, false, "#practice"},
        {"irc://host/#zoë", "host", 6667, false, "#zoë"},
    };
    for (UrlCase const& c : cases) {
        ParsedAddress const parsed = parseChannelUrl(c.url);
        ASSERT_TRUE(parsed.address) << c.url << ": " << parsed.error;
        EXPECT_EQ(parsed.address->host, c.host) << c.url;
        EXPECT_EQ(parsed.address->port, c.port) << c.url;
        EXPECT_EQ(parsed.address->tls, c.tls) << c.url;
        EXPECT_EQ(parsed.address->channel, c.channel) << c.url;
    }
}

TEST(UrlTest, RefusesWhatIsNoChannelAddressAndSaysWhy)
{
    std::vector<std::pair<std::string, std::string>> const cases = {
        {"irc.example.org/#practice", "starts with irc:// or ircs://"},
        {"http://irc.example.org/#practice", "not with another scheme"},
        {"irc://irc.example.org", "names no channel"},
        {"irc://irc.example.org/", "names no channel"},
        {"irc://irc.example.org/#", "names no channel"},
        {"irc:///#practice", "names no server"},
        {"irc://irc.example.org:0/#practice", "port"},
        {"irc://irc.example.org:70000/#practice", "port"},
        {"irc://irc.example.org:66x/#practice", "port"},
        {"irc://bot:hunter2@irc.example.org/#practice", "--password-file"},
        {"irc://irc.example.org/#practice?key=abc", "--key"},
        {"irc://irc.example.org/#prac%2", "hex digits"},
        {"irc://irc.example.org/#prac%20tice", "space"},
        {"irc://irc.example.org/#prac\x07tice", "control character"},
        {"irc://irc.example.org/bob,isnick", "nickname"},
        {"irc://irc ex/#practice", "host name"},
        {"irc://[::1/#practice", "closing"},
        {"irc://[::1]x/#practice", "more than a port"},
        {"irc://[fe80::zz]/#practice", "IPv6"},
        {"irc://host/#" + std::string(300, 'c'), "longer"},
    };
    for (auto const& [url, words] : cases) {
        ParsedAddress const parsed = parseChannelUrl(url);
        EXPECT_FALSE(parsed.address) << url;
        EXPECT_THAT(parsed.error, HasSubstr(words)) << url;
        EXPECT_THAT(parsed.error, Not(HasSubstr("hunter2")));
    }
}

TEST(UrlTest, NamesTheServerAsAUserWritesIt)
{
    EXPECT_EQ(parseChannelUrl("irc://host/#c").address->server(), "host");
    EXPECT_EQ(parseChannelUrl("ircs://host:6697/#c").address->server(), "host");
    EXPECT_EQ(parseChannelUrl("ircs://host:6667/#c").address->server(), "host:6667");
    EXPECT_EQ(parseChannelUrl("irc://[::1]:7000/#c").address->server(), "[::1]:7000");
}

TEST(UrlTest, IsQuotedWithoutWhatStandsBeforeItsAt)
{
    std::pair<std::string, std::string> const cases[] = {
        {"irc://irc.example.org:99999/#practice", "'irc://irc.example.org:99999/#practice'"},
        {"ircs://bot:hunter2@irc.example.org/#practice", "'ircs://...@irc.example.org/#practice'"},
        {"irc://a@b:hunter2@host/#c", "'irc://...@host/#c'"},
        {"bot:hunter2@irc.example.org", "'...@irc.example.org'"},
        // A scheme mistyped is left out with the rest.
        {"irc:/bot:hunter2@host", "'...@host'"},
        {"irc://host/#a\x1b[2Jb", "'irc://host/#a?[2Jb'"},
    };
    for (auto const& [url, quoted] : cases)
        EXPECT_EQ(quotedUrl(url), quoted) << url;
}

} // namespace
} // namespace irc
