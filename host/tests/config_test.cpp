// The configuration file: a good one read whole, every kind of fault named by file,
// line and key, and what a reload does from one configuration to the next.

#include "config.h"
#include "drill_list.h"
#include "resolver.h"

#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Gives every test the same file name and drill list, which is why the expected errors begin with
// "host.toml:" and may name real drills such as orbhunt.
ParsedConfig parse(std::string const& text)
{
    return parseConfig(text, "host.toml", practice::drills());
}

TEST(ConfigTest, ReadsAGoodFile)
{
    ParsedConfig const parsed = parse(R"(
record = "postgresql://drillhost@db.example.org:5432/practice"
record_password_file = "/etc/drillhost/record-password"
host_name = "east"
lease_seconds = 6

[[network]]
url = "ircs://irc.example.org:7000"
nick = "Drills"
password_file = "/etc/drillhost/pass"
account = "drills"
insecure = true
lines_per_second = 20
burst = 10

[[network.channel]]
name = "#team"
key = "sesame"
drills = ["orbhunt", "pellmark"]
default_drill = "pellmark"
prefix = "."
who = "operators"

[[network.channel]]
name = "#open"
who = ["Alice", "bob"]
page = true

[[network]]
url = "irc://127.0.0.1"

[[network.channel]]
name = "#practice"
)");
    ASSERT_THAT(parsed.errors, IsEmpty());
    Config const& config = *parsed.config;
    EXPECT_EQ(config.record,
        (SharedRecord{.address = "postgresql://drillhost@db.example.org:5432/practice",
            .passwordFile = "/etc/drillhost/record-password",
            .passwordFileLine = 3,
            .hostName = "east",
            .leaseSeconds = 6}));
    ASSERT_EQ(config.networks.size(), 2u);
    NetworkConfig const& first = config.networks[0];
    EXPECT_EQ(first.server.host, "irc.example.org");
    EXPECT_EQ(first.server.port, 7000);
    EXPECT_TRUE(first.server.tls);
    EXPECT_EQ(first.nick, "Drills");
    EXPECT_EQ(first.passwordFile, "/etc/drillhost/pass");
    EXPECT_EQ(first.account, "drills");
    EXPECT_TRUE(first.insecure);
    EXPECT_EQ(first.linesPerSecond, 20);
    EXPECT_EQ(first.burst, 10);
    ASSERT_EQ(first.channels.size(), 2u);
    ChannelConfig const& team = first.channels[0];
    EXPECT_EQ(team.name, "#team");
    EXPECT_EQ(team.key, "sesame");
    EXPECT_THAT(team.drills, ElementsAre("orbhunt", "pellmark"));
    EXPECT_EQ(team.defaultDrill, "pellmark");
    EXPECT_EQ(team.prefix, '.');
    EXPECT_EQ(team.who.kind, Who::Kind::Operators);
    EXPECT_EQ(team.line, 16);
    EXPECT_EQ(first.channels[1].who, (Who{Who::Kind::Named, {"Alice", "bob"}}));
    EXPECT_EQ(first.channels[1].prefix, '!');
    EXPECT_FALSE(team.page);
    EXPECT_TRUE(first.channels[1].page);
    EXPECT_EQ(config.webListen, "");
    NetworkConfig const& second = config.networks[1];
    EXPECT_EQ(second.server.port, irc::kPlainPort);
    EXPECT_FALSE(second.server.tls);
    EXPECT_EQ(second.nick, "Practice");
    EXPECT_EQ(second.linesPerSecond, 0);
    EXPECT_EQ(second.burst, 0);
    EXPECT_EQ(second.channels[0].who.kind, Who::Kind::Anyone);
    EXPECT_THAT(second.channels[0].drills, IsEmpty());
}

TEST(ConfigTest, TheTeamPageListensWhereTheFileSays)
{
    for (char const* address : {"127.0.0.1:8780", "[::1]:8780", "0.0.0.0:80"}) {
        ParsedConfig const parsed = parse(std::string("[web]\nlisten = \"") + address +
            "\"\n[[network]]\nurl = \"irc://127.0.0.1\"\n[[network.channel]]\nname = \"#a\"\npage = true\n");
        ASSERT_THAT(parsed.errors, IsEmpty()) << address;
        EXPECT_EQ(parsed.config->webListen, address);
    }
}

TEST(ConfigTest, TheExampleFileIsGood)
{
    // If the file can't be opened, the text stays empty and the parser reports a missing network,
    // so a wrong path fails the test instead of passing unnoticed.
    std::ifstream file(PRACTICE_EXAMPLE_CONFIG);
    std::stringstream text;
    text << file.rdbuf();
    ParsedConfig const parsed = parse(text.str());
    EXPECT_THAT(parsed.errors, IsEmpty());
}

// A configuration with a single fault, and how its message must begin. The text is matched as a
// prefix, so a row may stop before wording it doesn't care about, such as the list of known
// drills.
struct Fault {
    std::string text;
    // The one error, from the file's name on.
    std::string error;
};

TEST(ConfigTest, EveryFaultNamesFileLineAndKey)
{
    std::string const network = "[[network]]\nurl = \"irc://127.0.0.1\"\n";
    std::string const channel = network + "[[network.channel]]\nname = \"#team\"\n";
    Fault const faults[] = {
        {"[[network]\n", "host.toml:1: (file): "},
        {"", "host.toml:1: network: missing"},
        {"network = 3\n", "host.toml:1: network: must be [[network]] tables"},
        {"colour = 1\n" + channel, "host.toml:1: (file).colour: no such key"},
        {network + "nikc = \"x\"\n[[network.channel]]\nname = \"#a\"\n", "host.toml:3: network.nikc: no such key"},
        {channel + "preifx = \"!\"\n", "host.toml:5: network.channel.preifx: no such key"},
        {"[[network]]\nnick = \"x\"\n[[network.channel]]\nname = \"#a\"\n", "host.toml:1: network.url: missing"},
        {"[[network]]\nurl = 6667\n[[network.channel]]\nname = \"#a\"\n", "host.toml:2: network.url: must be a string"},
        {"[[network]]\nurl = \"http://x\"\n[[network.channel]]\nname = \"#a\"\n",
            "host.toml:2: network.url: a channel address starts with irc://"},
        {"[[network]]\nurl = \"irc://x/#team\"\n[[network.channel]]\nname = \"#a\"\n",
            "host.toml:2: network.url: names the server alone"},
        {"[[network]]\nurl = \"irc://me:secret@x\"\n[[network.channel]]\nname = \"#a\"\n",
            "host.toml:2: network.url: the channel address holds a user name or password"},
        {network + "nick = \"9lives\"\n[[network.channel]]\nname = \"#a\"\n", "host.toml:3: network.nick: a nickname"},
        {network + "insecure = \"yes\"\n[[network.channel]]\nname = \"#a\"\n",
            "host.toml:3: network.insecure: must be true or false"},
        {network + "insecure = true\n[[network.channel]]\nname = \"#a\"\n",
            "host.toml:3: network.insecure: is for ircs:// servers"},
        {network + "lines_per_second = 0\n[[network.channel]]\nname = \"#a\"\n",
            "host.toml:3: network.lines_per_second: must be a number of lines a second above 0"},
        {network + "lines_per_second = \"fast\"\n[[network.channel]]\nname = \"#a\"\n",
            "host.toml:3: network.lines_per_second: must be a number"},
        {network + "lines_per_second = 1e9\n[[network.channel]]\nname = \"#a\"\n",
            "host.toml:3: network.lines_per_second: must be a number of lines a second above 0 and at most 1000"},
        {network + "burst = 2.5\n[[network.channel]]\nname = \"#a\"\n",
            "host.toml:3: network.burst: must be a whole number of lines from 1 to 1000"},
        {network + "burst = 0\n[[network.channel]]\nname = \"#a\"\n",
            "host.toml:3: network.burst: must be a whole number"},
        {network, "host.toml:1: network.channel: missing"},
        {network + "channel = \"#a\"\n", "host.toml:3: network.channel: must be [[network.channel]] tables"},
        {network + "[[network.channel]]\nkey = \"k\"\n", "host.toml:3: network.channel.name: missing"},
        {network + "[[network.channel]]\nname = \"team\"\n", "host.toml:4: network.channel.name: a channel's name"},
        {network + "[[network.channel]]\nname = \"#a b\"\n", "host.toml:4: network.channel.name: a channel's name"},
        {channel + "[[network.channel]]\nname = \"#TEAM\"\n",
            "host.toml:5: network.channel.name: #TEAM is named twice on this network"},
        {channel + "[[network]]\nurl = \"irc://127.0.0.1:6667\"\n[[network.channel]]\nname = \"#b\"\n",
            "host.toml:5: network.url: 127.0.0.1 is named twice"},
        {channel + "key = \"a b\"\n", "host.toml:5: network.channel.key: must be a word"},
        {channel + "drills = \"orbhunt\"\n", "host.toml:5: network.channel.drills: must be a list of drills"},
        {channel + "drills = []\n", "host.toml:5: network.channel.drills: must be a list of drills"},
        {channel + "drills = [\"orbhunt\", \"chess\"]\n",
            "host.toml:5: network.channel.drills: no drill is named chess; the drills are "},
        {channel + "default_drill = \"chess\"\n",
            "host.toml:5: network.channel.default_drill: no drill is named chess"},
        {channel + "drills = [\"orbhunt\"]\ndefault_drill = \"pellmark\"\n",
            "host.toml:6: network.channel.default_drill: pellmark is not among the channel's drills"},
        {channel + "default_drill = \"orbhunt\"\ndefault_delay = \"1 year\"\n",
            "host.toml:6: network.channel.default_delay: orbhunt has "},
        {channel + "prefix = \"!!\"\n", "host.toml:5: network.channel.prefix: must be one mark"},
        {channel + "prefix = \"a\"\n", "host.toml:5: network.channel.prefix: must be one mark"},
        {channel + "prefix = 1\n", "host.toml:5: network.channel.prefix: must be a string"},
        {channel + "who = \"admins\"\n", "host.toml:5: network.channel.who: must be \"anyone\", \"voiced\""},
        {channel + "who = 3\n", "host.toml:5: network.channel.who: must be \"anyone\""},
        {channel + "who = []\n", "host.toml:5: network.channel.who: must be \"anyone\""},
        {channel + "who = [\"alice\", \"a b\"]\n", "host.toml:5: network.channel.who: a b is no nickname"},
        {channel + "page = \"yes\"\n", "host.toml:5: network.channel.page: must be true or false"},
        {"[web]\nlisten = \"localhost:8780\"\n" + channel, "host.toml:2: web.listen: must be a numeric address"},
        {"[web]\nlisten = \"127.0.0.1\"\n" + channel, "host.toml:2: web.listen: must be an address and a port"},
        {"[web]\nlisten = \"127.0.0.1:65536\"\n" + channel, "host.toml:2: web.listen: must be a port from 0"},
        {"[web]\nlisten = 8780\n" + channel, "host.toml:2: web.listen: must be a string"},
        {"[web]\nport = 8780\n" + channel, "host.toml:2: web.port: no such key"},
        {"web = 1\n" + channel, "host.toml:1: web: must be a [web] table"},
        {"record = \"/var/lib/drillhost/record.sqlite3\"\n" + channel,
            "host.toml:1: record: must be a database's address, postgresql://"},
        {"record = \"postgresql://drillhost:s3cr3t@db/practice\"\n" + channel,
            "host.toml:1: record: the address holds a password"},
        {"record = 5\n" + channel, "host.toml:1: record: must be a string"},
        {"record_password_file = \"/etc/drillhost/record-password\"\n" + channel,
            "host.toml:1: record_password_file: names the password of a database, which record does not name"},
        {"host_name = \"east side\"\n" + channel, "host.toml:1: host_name: must be a name of 1 to 64 characters"},
        {"lease_seconds = 1\n" + channel, "host.toml:1: lease_seconds: must be a whole number of seconds from 3"},
        {"lease_seconds = \"10\"\n" + channel, "host.toml:1: lease_seconds: must be a whole number"},
    };
    for (Fault const& fault : faults) {
        ParsedConfig const parsed = parse(fault.text);
        EXPECT_FALSE(parsed.config) << fault.text;
        ASSERT_EQ(parsed.errors.size(), 1u) << fault.text << (parsed.errors.empty() ? "" : parsed.errors[0]);
        EXPECT_THAT(parsed.errors[0], ::testing::StartsWith(fault.error)) << fault.text;
    }
}

TEST(ConfigTest, AllFaultsOfAFileAreNamedAtOnce)
{
    // The unknown key is found first, but named in the file's order.
    ParsedConfig const parsed = parse("[[network]]\nurl = \"irc://x\"\nnick = 1\n[[network.channel]]\nname = "
                                      "\"#a\"\nwho = \"all\"\ncolour = 1\n");
    EXPECT_THAT(parsed.errors,
        ElementsAre(HasSubstr("host.toml:3: network.nick"), HasSubstr("host.toml:6: network.channel.who"),
            HasSubstr("host.toml:7: network.channel.colour")));
}

// A resolver that knows a few names: two for the loopback, two for one address of
// another server, and one that resolves to nothing.
std::vector<std::string> knownAddresses(std::string const& host)
{
    std::map<std::string, std::vector<std::string>> const known = {
        {"LOCALHOST", {"127.0.0.1", "::1"}},
        {"127.0.0.1", {"127.0.0.1"}},
        {"irc.example.org", {"192.0.2.7", "2001:db8::7"}},
        {"irc.example.net", {"192.0.2.7"}},
    };
    auto const found = known.find(host);
    return found == known.end() ? std::vector<std::string>() : found->second;
}

TEST(ConfigTest, TwoNamesOfOneServerAreOneNetworkAndANameThatDoesNotResolveIsItsOwn)
{
    struct Case {
        std::string first;
        std::string second;
        // The one error, or empty for none.
        std::string error;
    };
    Case const cases[] = {
        {"irc://LOCALHOST:6667", "irc://127.0.0.1",
            "host.toml:5: network.url: 127.0.0.1 is the server of line 1 "
            "too (LOCALHOST); one [[network]] holds all its channels"},
        {"ircs://irc.example.org", "ircs://irc.example.net:6697",
            "host.toml:5: network.url: irc.example.net is the "
            "server of line 1 too (irc.example.org)"},
        {"irc://LOCALHOST", "irc://127.0.0.1:6668", ""},
        {"irc://LOCALHOST:6697", "ircs://127.0.0.1", ""},
        {"irc://down.example.org", "irc://elsewhere.example.org", ""},
        {"irc://down.example.org", "irc://DOWN.example.org",
            "host.toml:5: network.url: DOWN.example.org is named twice"},
    };
    for (Case const& c : cases) {
        std::string const text = "[[network]]\nurl = \"" + c.first + "\"\n[[network.channel]]\nname = \"#a\"\n" +
            "[[network]]\nurl = \"" + c.second + "\"\n[[network.channel]]\nname = \"#b\"\n";
        ParsedConfig const parsed = parseConfig(text, "host.toml", practice::drills(), knownAddresses);
        if (c.error.empty()) {
            EXPECT_THAT(parsed.errors, IsEmpty()) << c.second;
            continue;
        }
        ASSERT_EQ(parsed.errors.size(), 1u) << c.second;
        EXPECT_THAT(parsed.errors[0], ::testing::StartsWith(c.error));
    }
    // As the system resolves numeric names, with no name server asked.
    EXPECT_THAT(resolveHost("127.0.0.1"), ElementsAre("127.0.0.1"));
    EXPECT_THAT(resolveHost("::1"), ElementsAre("::1"));
    EXPECT_THAT(resolveHost(""), IsEmpty());
}

// Two configurations and the channels expected to be joined, parted or updated between them, each
// written as server and channel together, such as "a#x".
struct Reload {
    std::string before;
    std::string after;
    std::vector<std::string> joins;
    std::vector<std::string> parts;
    std::vector<std::string> updates;
};

std::vector<std::string> named(std::vector<ChannelRef> const& channels)
{
    std::vector<std::string> names;
    for (ChannelRef const& ref : channels)
        names.push_back(ref.server.server() + ref.channel.name);
    return names;
}

TEST(ConfigTest, AReloadJoinsPartsAndUpdatesChannelByChannel)
{
    std::string const a = "[[network]]\nurl = \"irc://a\"\n";
    std::string const b = "[[network]]\nurl = \"irc://b\"\n";
    auto const channel = [](std::string const& name, std::string const& more = {}) {
        return "[[network.channel]]\nname = \"" + name + "\"\n" + more;
    };
    Reload const reloads[] = {
        {a + channel("#x"), a + channel("#x"), {}, {}, {}},
        // Where a channel stands in the file is no setting of its own.
        {a + channel("#x") + channel("#y"), a + channel("#y") + channel("#x"), {}, {}, {}},
        {a + channel("#x"), a + channel("#X"), {}, {}, {}},
        {a + channel("#x"), a + channel("#x") + channel("#y"), {"a#y"}, {}, {}},
        {a + channel("#x") + channel("#y"), a + channel("#y"), {}, {"a#x"}, {}},
        {a + channel("#x"), a + channel("#x") + b + channel("#x"), {"b#x"}, {}, {}},
        {a + channel("#x") + b + channel("#x"), b + channel("#x"), {}, {"a#x"}, {}},
        {a + channel("#x"), a + channel("#x", "prefix = \".\"\n"), {}, {}, {"a#x"}},
        {a + channel("#x"), a + channel("#x", "who = \"voiced\"\n"), {}, {}, {"a#x"}},
        {a + channel("#x"), a + channel("#x", "drills = [\"orbhunt\"]\n"), {}, {}, {"a#x"}},
        {a + channel("#x"), a + channel("#x", "page = true\n"), {}, {}, {"a#x"}},
        {a + channel("#x", "who = [\"al\"]\n"), a + channel("#x", "who = [\"al\", \"bo\"]\n"), {}, {}, {"a#x"}},
        {a + channel("#x"), a + channel("#x", "key = \"k\"\n"), {"a#x"}, {"a#x"}, {}},
        {a + channel("#x"), "[[network]]\nurl = \"ircs://a\"\n" + channel("#x"), {"a#x"}, {"a#x"}, {}},
        // The same server by another name.
        {"[[network]]\nurl = \"irc://LOCALHOST\"\n" + channel("#x"),
            "[[network]]\nurl = \"irc://127.0.0.1\"\n" + channel("#x") + channel("#y"), {"127.0.0.1#y"}, {}, {}},
    };
    for (Reload const& reload : reloads) {
        ParsedConfig const before = parseConfig(reload.before, "host.toml", practice::drills(), knownAddresses);
        ParsedConfig const after = parseConfig(reload.after, "host.toml", practice::drills(), knownAddresses);
        ASSERT_TRUE(before.config && after.config) << reload.before << reload.after;
        ConfigChange const change = diffConfigs(*before.config, *after.config);
        EXPECT_EQ(named(change.joins), reload.joins) << reload.after;
        EXPECT_EQ(named(change.parts), reload.parts) << reload.after;
        EXPECT_EQ(named(change.updates), reload.updates) << reload.after;
    }
}

} // namespace
} // namespace host
