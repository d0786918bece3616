#pragma once

// What a host serves, read from its TOML file: the networks, and on each the channels
// with their drills and who may command there. Reading is pure, so that every error a
// file can hold is tested without a server; each error names the file, its line and
// the key.

#include "drill_description.h"
#include "url.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Who may command a channel's drill. Named members are accounts where the server
// tells them, and nicknames elsewhere, which are only as safe as the network's
// registration of nicknames.
struct Who {
    enum class Kind { Anyone, Voiced, Operators, Named };
    Kind kind = Kind::Anyone;
    std::vector<std::string> names;

    bool operator==(Who const&) const = default;
};

struct ChannelConfig {
    // With its type character, such as "#team".
    std::string name;
    std::string key;
    // The programs of the drills allowed, in the list's order; every drill when the
    // file names none.
    std::vector<std::string> drills;
    // A drill's program, and the caption of one of its delays; empty for the first
    // allowed drill and its own delay.
    std::string defaultDrill;
    std::string defaultDelay;
    char prefix = '!';
    Who who;
    // Whether the team page shows the channel.
    bool page = false;
    // Where the channel stands in its file, for the reload's log.
    int line = 0;

    bool operator==(ChannelConfig const&) const = default;
};

struct NetworkConfig {
    irc::ServerAddress server;
    std::string nick = "Practice";
    // The file whose first line is the password; read when the host starts, never
    // held in the configuration.
    std::string passwordFile;
    // Where the file names it, for a password file that cannot be read.
    int passwordFileLine = 0;
    std::string account;
    bool insecure = false;
    // The bot's own flood limit on the server: this many lines a second after a burst
    // of `burst` lines at once; 0 for the limit that any server's defaults let through.
    double linesPerSecond = 0;
    int burst = 0;
    std::vector<ChannelConfig> channels;
};

// A record that several hosts share in PostgreSQL, and how they share its channels.
struct SharedRecord {
    // postgresql://USER@HOST:PORT/DATABASE, which holds no password; empty for a
    // host's own file.
    std::string address;
    // The file whose first line is the password; read when the host starts, never held
    // in the configuration. Empty for the service's credential or PGPASSFILE.
    std::string passwordFile;
    int passwordFileLine = 0;
    // The name by which !status and the log name this host; the machine's when empty.
    std::string hostName;
    // How long a lease of a channel lasts from its renewal.
    int leaseSeconds = 10;

    bool operator==(SharedRecord const&) const = default;
};

struct Config {
    std::vector<NetworkConfig> networks;
    // Where the team page is served, as [web] listen names it ("127.0.0.1:8780"); empty
    // for no page.
    std::string webListen;
    SharedRecord record;
};

struct ParsedConfig {
    std::optional<Config> config;
    // "FILE:LINE: key: why", one for each fault, when there is no configuration.
    std::vector<std::string> errors;
};

// The numeric addresses a server's name stands for, as the system's resolver finds
// them; none when it finds none.
using Resolver = std::function<std::vector<std::string>(std::string const& host)>;

// Reads the text of a configuration file named `fileName`, its drills checked
// against `drills`. With `resolve` each network's server is looked up, so that two
// names of one server are found to be one network.
ParsedConfig parseConfig(
    std::string_view text, std::string_view fileName, shell::DrillList drills, Resolver const& resolve = {});

// Whether two channels are the same channel by the rule every server accepts.
bool sameChannel(std::string_view a, std::string_view b);
// Whether two servers are one: the same port and scheme, and the same name, or names
// that resolved to an address in common (LOCALHOST and 127.0.0.1). A name that did not
// resolve is told apart by the name alone.
bool sameServer(irc::ServerAddress const& a, irc::ServerAddress const& b);

// What a reload does: the channels to join and to part, and those whose settings
// change while they go on. A channel whose key changed is parted and joined again,
// since a key counts only on joining.
struct ChannelRef {
    irc::ServerAddress server;
    ChannelConfig channel;
};
struct ConfigChange {
    std::vector<ChannelRef> joins;
    std::vector<ChannelRef> parts;
    std::vector<ChannelRef> updates;
};
ConfigChange diffConfigs(Config const& before, Config const& after);

} // namespace host
