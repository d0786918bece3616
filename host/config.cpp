/*
 * Reads the host's TOML text into a Config and works out what changed between two of them.
 * parseConfig walks the file from the root through the networks to their channels, while a Reader
 * checks the values and gathers the faults. Reading goes on after a faulty value, so one run
 * reports as many faults as it can, and a Config comes out only when there are none. The addresses
 * resolved on the way let sameServer recognise one server under two names. diffConfigs uses that
 * same identity to sort channels into parts, joins and updates.
 */
#include "config.h"

#include "address.h"
#include "casemapping.h"
#include "listen_address.h"
#include "nick.h"

// Errors are gathered as values: a file's faults are a result, not an exception.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <span>

namespace host {

namespace {

// The keys network() reads. One that is read there but not listed here would be reported as "no
// such key", so the two must change together; the same holds for kChannelKeys and the channel's
// readers.
constexpr std::string_view kNetworkKeys[] = {
    "url", "nick", "password_file", "account", "insecure", "lines_per_second", "burst", "channel"};
// Far above what any server allows a client, and short of a rate that would take the
// host's own time.
constexpr double kMostLinesPerSecond = 1000;
constexpr int kLongestBurst = 1000;
constexpr std::string_view kChannelKeys[] = {
    "name", "key", "drills", "default_drill", "default_delay", "prefix", "who", "page"};

// Spaces separate the parameters of an IRC line and commas separate the items of a list such as
// JOIN's, so either would split a name or key in two. The cast lets bytes from 0x80 up through.
bool isWord(std::string_view word)
{
    return !word.empty() && std::none_of(word.begin(), word.end(), [](char c) {
        return c == ' ' || c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

bool sameText(std::string_view a, std::string_view b)
{
    return irc::sameName(a, b, irc::CaseMapping::Ascii);
}

// Reads the tables of one file and remembers their faults. A value that fails its check is
// reported and its field mostly left at its default, so what the methods return is fit for use
// only while failed() is false. Reading on regardless is what lets several faults be shown
// together.
class Reader {
public:
    Reader(std::string_view fileName, shell::DrillList drills) : fileName_(fileName), drills_(drills) {}

    void fail(toml::source_region const& where, std::string_view key, std::string const& why)
    {
        faults_.push_back({where.begin.line,
            fileName_ + ":" + std::to_string(where.begin.line) + ": " + std::string(key) + ": " + why});
    }

    bool failed() const { return !faults_.empty(); }

    // In the order of the file's lines.
    std::vector<std::string> errors()
    {
        // Keys are looked up by name, not in file order, so the faults come in mixed. The stable
        // sort keeps those of one line in the order they were found.
        std::stable_sort(
            faults_.begin(), faults_.end(), [](Fault const& a, Fault const& b) { return a.line < b.line; });
        std::vector<std::string> texts;
        // The texts are moved out, so this is for one call, after the last fault has been added.
        for (Fault& fault : faults_)
            texts.push_back(std::move(fault.text));
        return texts;
    }

    // Each key of `table` must be one of `known`.
    void checkKeys(toml::table const& table, std::string_view path, std::span<std::string_view const> known)
    {
        // The fault is laid to the key's own line, and the loop goes on so that a second unknown
        // key is reported as well.
        for (auto const& [key, node] : table)
            if (std::find(known.begin(), known.end(), key.str()) == known.end())
                fail(key.source(), std::string(path) + "." + std::string(key.str()), "no such key");
    }

    // Nothing is returned both for a missing key and for one of the wrong type, but only the
    // latter is a fault here. A caller that requires the key must ask table.get again to tell them
    // apart, or a wrong type would be reported as missing too.
    std::optional<std::string> text(toml::table const& table, std::string_view path, std::string_view key)
    {
        toml::node const* const node = table.get(key);
        if (!node)
            return std::nullopt;
        if (!node->is_string()) {
            fail(node->source(), std::string(path) + "." + std::string(key), "must be a string in quotes");
            return std::nullopt;
        }
        return std::string(node->value_or(std::string_view{}));
    }

    // The record that hosts share, the password of its login and the leases' term.
    void sharedRecord(toml::table const& root, SharedRecord& record)
    {
        // A key of the file's own, by its name alone.
        auto const text = [&](std::string_view key) -> std::optional<std::string> {
            toml::node const* const node = root.get(key);
            if (!node)
                return std::nullopt;
            if (!node->is_string()) {
                fail(node->source(), key, "must be a string in quotes");
                return std::nullopt;
            }
            return std::string(node->value_or(std::string_view{}));
        };
        // The two checks differ in their message: text that isAddress turns down gets the general
        // form to follow, while parseAddress supplies the particular reason in `why`.
        if (std::optional<std::string> address = text("record")) {
            std::string why;
            if (!record::postgres::isAddress(*address))
                fail(root.get("record")->source(), "record",
                    "must be a database's address, postgresql://USER@HOST:PORT/DATABASE (a host's own record is "
                    "kept in the folder that --record-folder names)");
            else if (!record::postgres::parseAddress(*address, why))
                fail(root.get("record")->source(), "record", why);
            else
                record.address = std::move(*address);
        }
        if (std::optional<std::string> file = text("record_password_file")) {
            record.passwordFileLine = static_cast<int>(root.get("record_password_file")->source().begin.line);
            // Looks for the key `record` itself, not for a filled address. A record that is
            // present but malformed has had its own fault already and draws no second one here.
            if (!root.get("record"))
                fail(root.get("record_password_file")->source(), "record_password_file",
                    "names the password of a database, which record does not name");
            else if (file->empty())
                fail(root.get("record_password_file")->source(), "record_password_file", "must name a file");
            else
                record.passwordFile = std::move(*file);
        }
        if (std::optional<std::string> name = text("host_name")) {
            // The length is counted in bytes, with 1 and 64 both allowed. Control characters and
            // spaces fall below the bound and are refused.
            bool const printable = !name->empty() && name->size() <= 64 &&
                std::all_of(name->begin(), name->end(), [](char c) { return c > ' ' && c != 0x7f; });
            if (printable)
                record.hostName = std::move(*name);
            else
                fail(root.get("host_name")->source(), "host_name",
                    "must be a name of 1 to 64 characters without spaces, such as \"east\"");
        }
        // value() may convert, so that 30.0 would come out as 30; is_integer() is what refuses
        // such a float. Both 3 and 3600 are allowed.
        if (toml::node const* const term = root.get("lease_seconds")) {
            std::optional<std::int64_t> const seconds = term->value<std::int64_t>();
            if (seconds && *seconds >= 3 && *seconds <= 3600 && term->is_integer())
                record.leaseSeconds = static_cast<int>(*seconds);
            else
                fail(term->source(), "lease_seconds", "must be a whole number of seconds from 3 to 3600");
        }
    }

    // Reads one [[network]] table and, through channel(), the channels in it. `where` is the
    // table's own place, used for the missing url, which has no node to take a line from. The url
    // must be read before `insecure`, whose check looks at the server. A NetworkConfig is returned
    // even after faults, so that the caller can go on to the next table.
    NetworkConfig network(toml::table const& table, toml::source_region const& where)
    {
        NetworkConfig network;
        checkKeys(table, "network", kNetworkKeys);
        if (std::optional<std::string> const url = text(table, "network", "url")) {
            // The URL names the server alone; what it is read by names a channel too.
            if (url->find_first_of("/#?", url->find("://") == std::string::npos ? 0 : url->find("://") + 3) !=
                std::string::npos)
                fail(table.get("url")->source(), "network.url",
                    "names the server alone, such as ircs://irc.example.org:6697; its channels are "
                    "[[network.channel]] tables");
            else if (irc::ParsedAddress parsed = irc::parseChannelUrl(*url + "/#drillhost"); !parsed.address)
                fail(table.get("url")->source(), "network.url", parsed.error);
            else
                network.server = *parsed.address;
        } else if (!table.get("url")) {
            // Reached also when url is there but is no string; the test of table.get keeps that
            // from being called missing as well.
            fail(where, "network.url", "missing: every network names its server, such as ircs://irc.example.org");
        }
        if (std::optional<std::string> nick = text(table, "network", "nick")) {
            if (irc::isPlainNick(*nick))
                network.nick = std::move(*nick);
            else
                fail(table.get("nick")->source(), "network.nick",
                    "a nickname: a letter or one of []\\`_^{|} first, then those, digits and '-'");
        }
        // Only the path and its line are kept; the password file is not opened here.
        if (std::optional<std::string> file = text(table, "network", "password_file")) {
            network.passwordFile = std::move(*file);
            network.passwordFileLine = static_cast<int>(table.get("password_file")->source().begin.line);
        }
        if (std::optional<std::string> account = text(table, "network", "account")) {
            if (isWord(*account))
                network.account = std::move(*account);
            else
                fail(table.get("account")->source(), "network.account", "must be a word without spaces or commas");
        }
        // The value is stored within the condition, and the later tests run only when it is true.
        // An empty host means that the url was missing or faulty and reported already, so nothing
        // is said about its kind of connection.
        if (toml::node const* const insecure = table.get("insecure")) {
            if (!insecure->is_boolean())
                fail(insecure->source(), "network.insecure", "must be true or false");
            else if ((network.insecure = insecure->value_or(false)) && !network.server.host.empty() &&
                !network.server.tls)
                fail(insecure->source(), "network.insecure",
                    "is for ircs:// servers: a plain irc:// connection has no certificate");
        }
        // value_exact<double> takes no integer, so whole numbers are converted by hand and both 20
        // and 20.5 are accepted. TOML's nan fails the comparison with 0 and its inf the upper
        // bound, so both are refused.
        if (toml::node const* const rate = table.get("lines_per_second")) {
            std::optional<double> const value = rate->is_integer()
                ? std::optional<double>(static_cast<double>(*rate->value<std::int64_t>()))
                : rate->value_exact<double>();
            if (value && *value > 0 && *value <= kMostLinesPerSecond)
                network.linesPerSecond = *value;
            else
                fail(rate->source(), "network.lines_per_second",
                    "must be a number of lines a second above 0 and at most 1000, such as 20");
        }
        // value_exact gives a value only for an integer node: 5 is taken and 5.0 refused.
        if (toml::node const* const burst = table.get("burst")) {
            std::optional<std::int64_t> const value = burst->value_exact<std::int64_t>();
            if (value && *value >= 1 && *value <= kLongestBurst)
                network.burst = static_cast<int>(*value);
            else
                fail(burst->source(), "network.burst",
                    "must be a whole number of lines from 1 to 1000, sent at once before the rate counts");
        }
        // A missing key is no fault here; parseConfig reports it once the network has been read. A
        // key of the wrong type is reported here, and parseConfig then stays silent because the
        // key exists.
        if (toml::node const* const channels = table.get("channel")) {
            toml::array const* const list = channels->as_array();
            if (!list || !list->is_array_of_tables()) {
                fail(channels->source(), "network.channel", "must be [[network.channel]] tables");
                return network;
            }
            for (toml::node const& node : *list) {
                // The local variable hides the method of the same name, hence the `this->`.
                ChannelConfig channel = this->channel(*node.as_table(), node.source());
                auto const same = [&](ChannelConfig const& other) { return sameChannel(other.name, channel.name); };
                // A channel whose name was missing or refused has an empty one, and two of those
                // are not duplicates. A real duplicate is still added to the list, which does no
                // harm since the fault discards the whole Config.
                if (!channel.name.empty() && std::any_of(network.channels.begin(), network.channels.end(), same))
                    fail(node.source(), "network.channel.name", channel.name + " is named twice on this network");
                network.channels.push_back(std::move(channel));
            }
        }
        return network;
    }

    // Reads one [[network.channel]] table. `where` gives the channel its line and is the place
    // named when the name is missing. Fields with a fault or without a key keep their defaults.
    ChannelConfig channel(toml::table const& table, toml::source_region const& where)
    {
        ChannelConfig channel;
        channel.line = static_cast<int>(where.begin.line);
        checkKeys(table, "network.channel", kChannelKeys);
        if (std::optional<std::string> name = text(table, "network.channel", "name")) {
            // The name needs one of the four channel marks and at least one character after it, so
            // "#" alone is refused. The limit of 200 counts bytes, the mark included.
            bool const typed = !name->empty() && std::string_view("#&+!").find(name->front()) != std::string::npos;
            if (!typed || name->size() < 2 || !isWord(*name) || name->size() > 200)
                fail(table.get("name")->source(), "network.channel.name",
                    "a channel's name: '#' and a word without spaces or commas, such as #team");
            else
                channel.name = std::move(*name);
        } else if (!table.get("name")) {
            fail(where, "network.channel.name", "missing: every channel has its name, such as #team");
        }
        if (std::optional<std::string> key = text(table, "network.channel", "key")) {
            if (isWord(*key))
                channel.key = std::move(*key);
            else
                fail(table.get("key")->source(), "network.channel.key", "must be a word without spaces or commas");
        }
        // The drills go first: readDefaultDelay checks the delay against the drill that readDrills
        // has settled.
        readDrills(table, channel);
        readDefaultDelay(table, channel);
        if (std::optional<std::string> prefix = text(table, "network.channel", "prefix")) {
            // The two bounds keep out spaces, control characters and bytes from 0x80 up, whether
            // char is signed or not. Letters and digits are refused as well, so ordinary words
            // don't start with the prefix.
            bool const mark = prefix->size() == 1 && (*prefix)[0] > ' ' && (*prefix)[0] < 0x7f &&
                !std::isalnum(static_cast<unsigned char>((*prefix)[0]));
            if (mark)
                channel.prefix = (*prefix)[0];
            else
                fail(table.get("prefix")->source(), "network.channel.prefix",
                    "must be one mark that is no letter or digit, such as \"!\"");
        }
        if (toml::node const* const who = table.get("who"))
            channel.who = this->who(*who);
        if (toml::node const* const page = table.get("page")) {
            if (page->is_boolean())
                channel.page = page->value_or(false);
            else
                fail(page->source(), "network.channel.page", "must be true or false");
        }
        return channel;
    }

    // The drills a channel allows, and the one it begins with.
    void readDrills(toml::table const& table, ChannelConfig& channel)
    {
        // Without the key the list stays empty, which the check of default_drill below takes as no
        // restriction.
        if (toml::node const* const drills = table.get("drills")) {
            toml::array const* const list = drills->as_array();
            if (!list || list->empty() || !list->is_homogeneous(toml::node_type::string)) {
                fail(drills->source(), "network.channel.drills", "must be a list of drills, such as [\"orbhunt\"]");
            } else {
                for (toml::node const& node : *list) {
                    // The drill's own spelling is stored, not the file's, though the lookup
                    // ignores case. That is why default_drill can be sought in the list with an
                    // exact comparison.
                    std::string_view const name = node.value_or(std::string_view{});
                    if (shell::DrillDescription const* drill = drillNamed(name))
                        channel.drills.emplace_back(drill->program);
                    else
                        fail(node.source(), "network.channel.drills",
                            "no drill is named " + std::string(name) + "; the drills are " + drillNames());
                }
            }
        }
        // When the listed drills were all unknown the list is empty too, so a known default draws
        // no further fault about not being among them.
        if (std::optional<std::string> name = text(table, "network.channel", "default_drill")) {
            shell::DrillDescription const* const drill = drillNamed(*name);
            if (!drill)
                fail(table.get("default_drill")->source(), "network.channel.default_drill",
                    "no drill is named " + *name + "; the drills are " + drillNames());
            else if (!channel.drills.empty() &&
                std::find(channel.drills.begin(), channel.drills.end(), drill->program) == channel.drills.end())
                fail(table.get("default_drill")->source(), "network.channel.default_drill",
                    std::string(drill->program) + " is not among the channel's drills");
            else
                channel.defaultDrill = drill->program;
        }
    }

    // The delay the channel's first drill begins at, one of its own.
    void readDefaultDelay(toml::table const& table, ChannelConfig& channel)
    {
        if (std::optional<std::string> delay = text(table, "network.channel", "default_delay")) {
            // The delay belongs to the default drill, else to the first the channel lists, else to
            // the first of all drills, so drills_ must not be empty here. The pointer is not null,
            // because the names stored in the channel came from drillNamed.
            shell::DrillDescription const* const drill = !channel.defaultDrill.empty()
                ? drillNamed(channel.defaultDrill)
                : drillNamed(channel.drills.empty() ? std::string(drills_.front()->program) : channel.drills.front());
            std::string captions;
            bool found = false;
            // The loop runs on after a match because it also gathers the captions for the message.
            // Case is ignored in the match, and the caption is stored as the file spells it.
            for (shell::DelayControl const& control : drill->controls.delays) {
                captions += (captions.empty() ? "" : ", ") + std::string(control.caption);
                if (sameText(control.caption, *delay))
                    found = true;
            }
            if (found)
                channel.defaultDelay = std::move(*delay);
            else
                fail(table.get("default_delay")->source(), "network.channel.default_delay",
                    captions.empty() ? std::string(drill->program) + " has no delay"
                                     : std::string(drill->program) + " has " + captions);
        }
    }

    // Takes either a list of nicknames or one of three words. In a list, a bad nickname is
    // reported at its own place and the others are still read.
    Who who(toml::node const& node)
    {
        Who who;
        constexpr char kWords[] = "must be \"anyone\", \"voiced\", \"operators\" or a list of nicknames";
        if (toml::array const* const list = node.as_array()) {
            who.kind = Who::Kind::Named;
            if (list->empty() || !list->is_homogeneous(toml::node_type::string))
                fail(node.source(), "network.channel.who", kWords);
            else
                for (toml::node const& name : *list) {
                    std::string_view const nick = name.value_or(std::string_view{});
                    if (irc::isPlainNick(nick))
                        who.names.emplace_back(nick);
                    else
                        fail(name.source(), "network.channel.who", std::string(nick) + " is no nickname");
                }
            return who;
        }
        // A node that is no string, such as a number, gives an empty word here, matches none of
        // the three and gets the same message as a wrong word.
        std::string_view const word = node.value_or(std::string_view{});
        if (word == "anyone")
            who.kind = Who::Kind::Anyone;
        else if (word == "voiced")
            who.kind = Who::Kind::Voiced;
        else if (word == "operators")
            who.kind = Who::Kind::Operators;
        else
            fail(node.source(), "network.channel.who", kWords);
        return who;
    }

private:
    struct Fault {
        toml::source_index line;
        std::string text;
    };

    // Ignores case and returns null for an unknown name, which callers with a name straight from
    // the file must test.
    shell::DrillDescription const* drillNamed(std::string_view name) const
    {
        for (shell::DrillDescription const* drill : drills_)
            if (sameText(drill->program, name))
                return drill;
        return nullptr;
    }

    std::string drillNames() const
    {
        std::string names;
        for (shell::DrillDescription const* drill : drills_)
            names += (names.empty() ? "" : ", ") + std::string(drill->program);
        return names;
    }

    std::string fileName_;
    shell::DrillList drills_;
    std::vector<Fault> faults_;
};

} // namespace

// Compares by ASCII case, so "#Team" and "#team" are one channel. The mapping is fixed because the
// configuration is compared without asking a server for its own rule.
bool sameChannel(std::string_view a, std::string_view b)
{
    return irc::sameName(a, b, irc::CaseMapping::Ascii);
}

// Port and TLS must agree; after that either the same host name or one shared resolved address is
// enough. With no addresses resolved, only the names count. Two empty hosts would compare as the
// same, so parseConfig leaves those out before it asks.
bool sameServer(irc::ServerAddress const& a, irc::ServerAddress const& b)
{
    if (a.port != b.port || a.tls != b.tls)
        return false;
    return sameText(a.host, b.host) || std::ranges::any_of(a.resolved, [&](std::string const& address) {
        return std::ranges::find(b.resolved, address) != b.resolved.end();
    });
}

// Returns either a Config or the list of faults, not both. `resolve` may be empty: no host is
// looked up then, and two names of one server are not recognised as such.
ParsedConfig parseConfig(
    std::string_view text, std::string_view fileName, shell::DrillList drills, Resolver const& resolve)
{
    Reader reader(fileName, drills);
    toml::parse_result parsed = toml::parse(text, fileName);
    // With TOML's exceptions turned off, the result must be tested before its table is used. A
    // syntax error leaves no table to read, so it is the one fault that ends the reading at once.
    if (!parsed) {
        toml::parse_error const& error = parsed.error();
        reader.fail(error.source(), "(file)", std::string(error.description()));
        return {std::nullopt, reader.errors()};
    }
    toml::table const& root = parsed.table();
    constexpr std::string_view kRootKeys[] = {
        "network", "web", "record", "record_password_file", "host_name", "lease_seconds"};
    reader.checkKeys(root, "(file)", kRootKeys);
    Config config;
    reader.sharedRecord(root, config.record);
    if (toml::node const* const web = root.get("web")) {
        if (toml::table const* const table = web->as_table()) {
            constexpr std::string_view kWebKeys[] = {"listen"};
            reader.checkKeys(*table, "web", kWebKeys);
            // On failure parseListenAddress leaves in `why` a phrase that completes "must be".
            if (std::optional<std::string> listen = reader.text(*table, "web", "listen")) {
                std::string why;
                if (web::parseListenAddress(*listen, why))
                    config.webListen = std::move(*listen);
                else
                    reader.fail(table->get("listen")->source(), "web.listen", "must be " + why);
            }
        } else {
            reader.fail(web->source(), "web", "must be a [web] table");
        }
    }
    // Where each network stands in the file.
    std::vector<int> networkLines;
    toml::node const* const networks = root.get("network");
    toml::array const* const list = networks ? networks->as_array() : nullptr;
    if (!networks)
        reader.fail(toml::source_region{{1, 1}, {1, 1}, nullptr}, "network",
            "missing: the file names at least one [[network]] with its channels");
    else if (!list || !list->is_array_of_tables())
        reader.fail(networks->source(), "network", "must be [[network]] tables");
    else
        for (toml::node const& node : *list) {
            NetworkConfig network = reader.network(*node.as_table(), node.source());
            // The lookup must come before the search for a duplicate, since sameServer compares
            // the resolved addresses. An empty host means that the url was faulty, and there is
            // nothing to look up.
            if (resolve && !network.server.host.empty())
                network.server.resolved = resolve(network.server.host);
            auto const same =
                std::find_if(config.networks.begin(), config.networks.end(), [&](NetworkConfig const& other) {
                    return !network.server.host.empty() && sameServer(other.server, network.server);
                });
            // The same host name twice needs only the name in the message. Two names that share an
            // address are harder to see in the file, so that message also gives the line and the
            // name of the earlier network.
            if (same != config.networks.end() && sameText(same->server.host, network.server.host))
                reader.fail(node.source(), "network.url",
                    network.server.server() + " is named twice; one [[network]] holds all its channels");
            else if (same != config.networks.end())
                reader.fail(node.source(), "network.url",
                    network.server.server() + " is the server of line " +
                        std::to_string(networkLines[static_cast<std::size_t>(same - config.networks.begin())]) +
                        " too (" + same->server.server() + "); one [[network]] holds all its channels");
            else if (network.channels.empty() && !node.as_table()->get("channel"))
                reader.fail(node.source(), "network.channel", "missing: a network serves at least one channel");
            // Both lists grow together, so that the position of `same` among the networks is also
            // the position of its line. `same` must not be used after this, as push_back may move
            // the networks.
            config.networks.push_back(std::move(network));
            networkLines.push_back(static_cast<int>(node.source().begin.line));
        }
    if (reader.failed())
        return {std::nullopt, reader.errors()};
    return {std::move(config), {}};
}

// Compares channel by channel, taking a server and a channel name as the identity. A channel with
// a new key is in both parts and joins; one with only a new prefix is in updates; an unchanged one
// is in none. A changed port makes another server, so its channels are parted and joined. Changes
// to a network's nick, rate or burst are not listed.
ConfigChange diffConfigs(Config const& before, Config const& after)
{
    ConfigChange change;
    // The pointer returned leads into the Config that was passed in and is good only as long as
    // that stands unchanged.
    auto const find = [](Config const& config, irc::ServerAddress const& server,
                          std::string_view name) -> ChannelConfig const* {
        for (NetworkConfig const& network : config.networks)
            if (sameServer(network.server, server))
                for (ChannelConfig const& channel : network.channels)
                    if (sameChannel(channel.name, name))
                        return &channel;
        return nullptr;
    };
    // Works on a copy with the line and name blanked, so moving a channel within the file, or
    // changing the case of its name, is no update.
    auto const settings = [](ChannelConfig channel) {
        channel.line = 0;
        channel.name.clear();
        return channel;
    };
    // Parts carry the settings from before, the old key among them; joins and updates below carry
    // the new ones.
    for (NetworkConfig const& network : before.networks)
        for (ChannelConfig const& channel : network.channels) {
            ChannelConfig const* const now = find(after, network.server, channel.name);
            if (!now || now->key != channel.key)
                change.parts.push_back({network.server, channel});
        }
    // The order of the tests matters: a channel that is new or has a new key is joined with its
    // new settings, and only one that stays joined can be an update.
    for (NetworkConfig const& network : after.networks)
        for (ChannelConfig const& channel : network.channels) {
            ChannelConfig const* const was = find(before, network.server, channel.name);
            if (!was || was->key != channel.key)
                change.joins.push_back({network.server, channel});
            else if (settings(*was) != settings(channel))
                change.updates.push_back({network.server, channel});
        }
    return change;
}

} // namespace host
