// drillhost: the drills in many chat channels at once, with no display. Every
// channel's drill, every connection and the event loop share one scheduler.

#include "channel_host.h"
#include "config.h"
#include "connection.h"
#include "drill_list.h"
#include "environment.h"
#include "irc_socket.h"
#include "log.h"
#include "membership.h"
#include "nick.h"
#include "places.h"
#include "qt_driver.h"
#include "recorder.h"
#include "resolver.h"
#include "secret.h"
#include "seeded_random.h"
#include "service_notice.h"
#include "team_page.h"
#include "url.h"
#include "window.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kProgram[] = "drillhost";
constexpr char kPasswordVariable[] = "PRACTICE_IRC_PASSWORD";
// A password is one line; a file without a line end this early holds none.
constexpr qint64 kPasswordFileLimit = 4096;

std::string helpText()
{
    return "Usage: drillhost [OPTION]... URL...\n"
           "  or:  drillhost --config FILE\n"
           "Hosts the practice drills in chat channels, with no display\n"
           "\n"
           "Joins every channel named, such as irc://127.0.0.1:6667/#practice or\n"
           "ircs://irc.example.org/#team; channels on the same server and port share one\n"
           "connection. Anyone in a channel may command the drill there: !help lists the\n"
           "commands, !train makes the asker the trainee. A trainee silent for five minutes\n"
           "loses the turn, and with nobody training the drill is let go after three. In a\n"
           "private message to the bot, !help, !drills, !status, !best, !stats and !top\n"
           "answer for the first channel, or the one named: !stats #team.\n"
           "\n"
           "Options:\n"
           "  -h, --help              show this help and exit\n"
           "  -v, --version           show the version and exit\n"
           "      --nick NICK         the bot's nickname (Practice by default)\n"
           "      --key KEY           the channels' key, for channels that have one\n"
           "      --password-file FILE  read the password from the first line of FILE\n"
           "      --insecure          do not verify the certificate of an ircs:// server\n"
           "      --config FILE       host the networks and channels FILE names (TOML), with\n"
           "                          who may command in each; SIGHUP reads it again\n"
           "      --record-folder DIR  keep the practice record in DIR ($STATE_DIRECTORY by\n"
           "                          default, else the user's data folder)\n"
           "      --no-record         record no attempt\n"
           "      --web ADDRESS:PORT  serve the team page of the channels named on ADDRESS:PORT,\n"
           "                          such as 127.0.0.1:8780 (in a configuration file: [web]\n"
           "                          listen, and page = true for each channel shown)\n"
           "\n"
           "The password for the server or its SASL PLAIN login is never given on the\n"
           "command line: it comes from --password-file or from PRACTICE_IRC_PASSWORD.\n";
}

std::string versionText()
{
    return std::string(kProgram) +
        " (practice suite) " PRACTICE_VERSION "\n"
        "Copyright (C) 2026 The practice suite developers\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n";
}

struct Options {
    // The configuration file, when the channels come from one.
    std::string configFile;
    std::vector<irc::ChannelAddress> channels;
    std::string nick = "Practice";
    std::string key;
    std::string password;
    bool insecure = false;
    std::string recordFolder;
    bool noRecord = false;
    // Where the team page of the command line's channels is served; empty for none.
    std::string web;
};

bool isJoinWord(std::string_view word)
{
    return !word.empty() && std::none_of(word.begin(), word.end(), [](char c) {
        return c == ' ' || c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

bool isPasswordText(std::string_view password)
{
    return !password.empty() &&
        std::none_of(password.begin(), password.end(), [](char c) { return c == '\n' || c == '\r' || c == 0; });
}

// Reads the password from the first line of `path`, or says why not.
std::optional<std::string> readPasswordFile(QString const& path, std::string& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot be read: " + file.errorString().toStdString();
        return std::nullopt;
    }
    // As ssh does with a key: a password every user of the machine may read or change
    // is no secret, and the host says so rather than log in with it.
    struct stat status {};
    if (::fstat(file.handle(), &status) == 0 && (status.st_mode & (S_IROTH | S_IWOTH)) != 0) {
        error = "can be read or changed by every user of the machine; 'chmod o-rw' it first";
        return std::nullopt;
    }
    QByteArray line = file.readLine(kPasswordFileLimit + 1);
    if (line.size() >= kPasswordFileLimit && !line.endsWith('\n')) {
        error = "holds no line end in its first 4096 bytes";
        return std::nullopt;
    }
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    std::string password = line.toStdString();
    line.fill('\0');
    if (!isPasswordText(password)) {
        error = "holds no password on its first line, or one with a NUL";
        irc::Secret const wiped(std::move(password));
        return std::nullopt;
    }
    return password;
}

// Reads the command line, or says why not on standard error and gives the status.
std::optional<Options> parse(QStringList const& arguments, int& status)
{
    status = 2;
    auto fail = [](std::string const& what) {
        host::log(
            host::Priority::Error, std::string(kProgram) + ": " + what + "; 'drillhost --help' lists the options");
        return std::nullopt;
    };
    QCommandLineParser parser;
    QCommandLineOption const help(QStringList{"h", "help"});
    QCommandLineOption const version(QStringList{"v", "version"});
    QCommandLineOption const nick("nick", {}, "NICK");
    QCommandLineOption const key("key", {}, "KEY");
    QCommandLineOption const passwordFile("password-file", {}, "FILE");
    QCommandLineOption const insecure("insecure");
    QCommandLineOption const config("config", {}, "FILE");
    QCommandLineOption const recordFolder("record-folder", {}, "DIR");
    QCommandLineOption const noRecord("no-record");
    QCommandLineOption const web("web", {}, "ADDRESS:PORT");
    parser.addOptions({help, version, nick, key, passwordFile, insecure, config, recordFolder, noRecord, web});
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            QString const name = parser.unknownOptionNames().front();
            return fail("unknown option '" + std::string(name.size() > 1 ? "--" : "-") + name.toStdString() + "'");
        }
        // Qt words it as a sentence of its own: "Missing value after '--nick'."
        std::string error = parser.errorText().toStdString();
        if (!error.empty())
            error[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(error[0])));
        if (error.ends_with('.'))
            error.pop_back();
        return fail(error);
    }
    if (parser.isSet(help) || parser.isSet(version)) {
        std::string const text = parser.isSet(help) ? helpText() : versionText();
        status = std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
        return std::nullopt;
    }
    Options options;
    options.recordFolder = parser.value(recordFolder).toStdString();
    options.noRecord = parser.isSet(noRecord);
    if (parser.isSet(config)) {
        if (!parser.positionalArguments().isEmpty())
            return fail("--config names the channels: no URL goes with it");
        if (parser.isSet(web))
            return fail("--web goes in the configuration file, as [web] listen, with page = true for each channel "
                        "shown");
        for (QCommandLineOption const* other : {&nick, &key, &passwordFile, &insecure})
            if (parser.isSet(*other))
                return fail("--" + other->names().front().toStdString() +
                    " goes in the configuration file, for each network or channel");
        options.configFile = parser.value(config).toStdString();
        status = 0;
        return options;
    }
    for (QString const& url : parser.positionalArguments()) {
        irc::ParsedAddress parsed = irc::parseChannelUrl(url.toStdString());
        if (!parsed.address)
            return fail(irc::quotedUrl(url.toStdString()) + ": " + parsed.error +
                "; a channel URL looks like irc://127.0.0.1:6667/#practice");
        options.channels.push_back(std::move(*parsed.address));
    }
    if (options.channels.empty())
        return fail("no channel named");
    if (parser.isSet(web)) {
        std::string why;
        options.web = parser.value(web).toStdString();
        if (!web::parseListenAddress(options.web, why))
            return fail("--web takes " + why);
    }
    options.insecure = parser.isSet(insecure);
    if (options.insecure &&
        std::none_of(options.channels.begin(), options.channels.end(), [](auto const& c) { return c.tls; }))
        return fail("--insecure is for ircs:// channels: a plain irc:// connection has no certificate");
    if (parser.isSet(nick)) {
        options.nick = parser.value(nick).toStdString();
        if (!irc::isPlainNick(options.nick))
            return fail("--nick takes a nickname: a letter or one of []\\`_^{|} first, then those, digits and '-'");
    }
    if (parser.isSet(key)) {
        options.key = parser.value(key).toStdString();
        if (!isJoinWord(options.key))
            return fail("--key must be a word without spaces, commas or control characters");
    }
    if (parser.isSet(passwordFile)) {
        std::string error;
        std::optional<std::string> password = readPasswordFile(parser.value(passwordFile), error);
        if (!password)
            return fail("--password-file '" + parser.value(passwordFile).toStdString() + "' " + error);
        options.password = std::move(*password);
    } else if (char const* fromEnvironment = std::getenv(kPasswordVariable)) {
        options.password = fromEnvironment;
        if (!isPasswordText(options.password))
            return fail(std::string("the password in ") + kPasswordVariable + " is empty or holds a line end");
    }
    status = 0;
    return options;
}

// One line on standard error for each event, without the program's name, which a
// service's log adds itself. No line holds a password: what the connections say
// of a refusal is in their own words.
void logEvent(std::string const& text, host::Priority priority = host::Priority::Info)
{
    host::log(priority, text);
}

// A fault that stops the host, named by the program as a command's error is.
void logFatal(std::string const& text)
{
    host::log(host::Priority::Error, std::string(kProgram) + ": " + text);
}

// A network's own flood limit. A long line costs as many short ones as it does at the
// default rate.
irc::RateLimit rateOf(host::NetworkConfig const& network)
{
    irc::RateLimit rate;
    if (network.linesPerSecond > 0) {
        auto const interval = std::chrono::milliseconds(std::max<long>(1, std::lround(1000 / network.linesPerSecond)));
        rate.perByte = rate.perByte * interval.count() / rate.interval.count();
        rate.interval = interval;
    }
    if (network.burst > 0)
        rate.burst = network.burst;
    return rate;
}

std::string connectionEvent(irc::Connection const& connection)
{
    chat::ChannelStatus const& status = connection.status();
    std::string const reason = status.reason.empty() ? "" : " (" + status.reason + ")";
    switch (status.state) {
    case chat::ChannelState::Connecting:
        return connection.unverified() ? "connecting; its certificate is not checked" : "connecting";
    case chat::ChannelState::Joining:
        return "logged in as " + connection.nick();
    case chat::ChannelState::Reconnecting:
        return "connection lost" + reason +
            (status.retrySeconds > 0 ? ", reconnecting in " + std::to_string(status.retrySeconds) + " s"
                                     : ", reconnecting at once");
    case chat::ChannelState::Refused:
        return "refused" + reason;
    case chat::ChannelState::Registering:
    case chat::ChannelState::Joined:
    case chat::ChannelState::NotInChannel:
        break;
    }
    return {};
}

// What a channel's own status says, apart from its connection's; empty when it only
// shows how the connection stands.
std::string channelEvent(irc::ChannelMembership const& channel, irc::Connection const& connection)
{
    chat::ChannelStatus const& status = channel.status();
    std::string const reason = status.reason.empty() ? "" : " (" + status.reason + ")";
    switch (status.state) {
    case chat::ChannelState::Joined:
        return "joined as " + channel.nick() + reason;
    case chat::ChannelState::NotInChannel:
        return "not in the channel" + reason + ", trying again in " + std::to_string(status.retrySeconds) + " s";
    case chat::ChannelState::Refused:
        if (connection.status().state != chat::ChannelState::Refused)
            return "refused" + reason;
        break;
    case chat::ChannelState::Connecting:
    case chat::ChannelState::Registering:
    case chat::ChannelState::Joining:
    case chat::ChannelState::Reconnecting:
        break;
    }
    return {};
}

// One server: its socket and connection, and the channels on it.
struct Server {
    Server(core::Scheduler& scheduler, core::RandomSource& random, irc::ServerAddress const& address,
        irc::ConnectionConfig config)
        : connection(scheduler, socket, random, address, std::move(config)),
          limiter(
              scheduler.clock(), [this](std::string_view a, std::string_view b) { return connection.sameName(a, b); })
    {
    }
    net::IrcSocket socket;
    irc::Connection connection;
    // One bucket for each person on the server, whichever channel they command in.
    host::CommandLimiter limiter;
    std::vector<std::unique_ptr<irc::ChannelMembership>> channels;
    std::vector<std::unique_ptr<host::ChannelHost>> hosts;
    // The last line logged of the connection, so that each event is logged once.
    std::string logged;
};

// The command line's channels as a configuration: a network for each server, where
// anyone may command.
host::Config configOf(Options const& options, host::Resolver const& resolve)
{
    host::Config config;
    for (irc::ChannelAddress channel : options.channels) {
        channel.resolved = resolve(channel.host);
        auto network = std::find_if(config.networks.begin(), config.networks.end(),
            [&](host::NetworkConfig const& known) { return host::sameServer(known.server, channel); });
        if (network == config.networks.end()) {
            config.networks.push_back({.server = channel, .nick = options.nick, .insecure = options.insecure});
            network = config.networks.end() - 1;
        }
        // The server's own case rule is not known yet; the one every server has must do.
        if (std::none_of(network->channels.begin(), network->channels.end(),
                [&](host::ChannelConfig const& known) { return host::sameChannel(known.name, channel.channel); }))
            network->channels.push_back({.name = channel.channel, .key = options.key, .page = !options.web.empty()});
    }
    config.webListen = options.web;
    return config;
}

std::optional<host::Config> readConfig(std::string const& fileName, host::Resolver const& resolve, std::string& error)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        error = fileName + ": cannot be read: " + file.errorString().toStdString();
        return std::nullopt;
    }
    QByteArray const text = file.readAll();
    host::ParsedConfig parsed = host::parseConfig(text.toStdString(), fileName, practice::drills(), resolve);
    if (!parsed.config) {
        error = parsed.errors.front();
        if (parsed.errors.size() > 1)
            error += " (and " + std::to_string(parsed.errors.size() - 1) + " more)";
    }
    return std::move(parsed.config);
}

// The networks, their connections and channels, as a configuration makes them.
class Hosting {
public:
    Hosting(shell::Application& drills, core::RandomSource& retries) : drills_(drills), retries_(retries) {}

    // Where the channels' drills record their attempts, and read the record back;
    // none when nothing is recorded.
    record::ThreadedRecorder* recorder = nullptr;
    host::RecordReader* reader = nullptr;
    // The team page, when it is served.
    host::TeamPage* page = nullptr;

    // Reads the password of every network of `config`, read from `fileName`, that has
    // no connection yet, or says why one cannot be read, where the file names it;
    // nothing changes then.
    bool readPasswords(host::Config const& config, std::string const& fileName, std::string& error)
    {
        for (host::NetworkConfig const& network : config.networks) {
            if (network.passwordFile.empty() || serverAt(network.server))
                continue;
            std::optional<std::string> password = readPasswordFile(QString::fromStdString(network.passwordFile), error);
            if (!password) {
                error = fileName + ":" + std::to_string(network.passwordFileLine) + ": network.password_file: '" +
                    network.passwordFile + "' (the password of " + network.server.server() + ") " + error;
                return false;
            }
            passwords_.emplace_back(network.server, irc::Secret(std::move(*password)));
        }
        return true;
    }

    void join(host::NetworkConfig const& network, host::ChannelConfig const& channel)
    {
        Server& server = serverFor(network);
        server.channels.push_back(
            std::make_unique<irc::ChannelMembership>(server.connection, channel.name, channel.key));
        irc::ChannelMembership& membership = *server.channels.back();
        host::Recording recording{.network = network.server.server(), .recorder = recorder, .reader = reader};
        if (page)
            recording.onAttempt = [page = page](shell::Attempt const& attempt) { page->attempt(attempt); };
        server.hosts.push_back(
            std::make_unique<host::ChannelHost>(drills_, membership, practice::drills(), std::move(recording)));
        host::ChannelHost& host = *server.hosts.back();
        if (page)
            page->channel(network.server.server(), channel.name, host, channel.page);
        host.limitWith(server.limiter);
        host.configure(channel);
        host.rankOf = [&membership](std::string const& nick) { return membership.rankOf(nick); };
        host.isMember = [&membership](std::string const& nick) { return membership.hasMember(nick); };
        host.accountOf = [&membership](std::string const& nick) { return membership.accountOf(nick); };
        host.onStatusChanged = [&server, &membership, logged = std::string()]() mutable {
            std::string const event = channelEvent(membership, server.connection);
            // A channel that will not have the bot, or not hear it, waits on its operators.
            bool const refused = membership.status().state == chat::ChannelState::Refused ||
                (membership.status().state == chat::ChannelState::Joined && !membership.status().reason.empty());
            if (!event.empty() && event != logged)
                logEvent(server.connection.address().server() + " " + membership.name() + ": " + event,
                    refused ? host::Priority::Warning : host::Priority::Info);
            logged = event;
        };
    }

    void part(irc::ServerAddress const& address, std::string const& name)
    {
        Server* const server = serverAt(address);
        std::size_t const at = server ? indexOf(*server, name) : 0;
        if (!server || at == server->channels.size())
            return;
        // The drill ends before its channel, which says PART as it goes.
        if (page)
            page->forget(*server->hosts[at]);
        server->hosts.erase(server->hosts.begin() + static_cast<std::ptrdiff_t>(at));
        server->channels.erase(server->channels.begin() + static_cast<std::ptrdiff_t>(at));
    }

    // Ends the connections left with no channel. Called once a reload has parted and
    // joined, so that a channel replaced by another keeps its connection.
    void disconnectUnused()
    {
        for (auto server = servers_.begin(); server != servers_.end();) {
            if (!(*server)->channels.empty()) {
                ++server;
                continue;
            }
            logEvent((*server)->connection.address().server() + ": no channel left, disconnecting");
            (*server)->connection.stop();
            // It stays until the process ends, so that its goodbye is written.
            retired_.push_back(std::move(*server));
            server = servers_.erase(server);
        }
    }

    void update(irc::ServerAddress const& address, host::ChannelConfig const& channel)
    {
        Server* const server = serverAt(address);
        std::size_t const at = server ? indexOf(*server, channel.name) : 0;
        if (!server || at == server->channels.size())
            return;
        server->hosts[at]->configure(channel);
        if (page)
            page->channel(address.server(), channel.name, *server->hosts[at], channel.page);
    }

    void start()
    {
        for (auto& server : servers_)
            if (!started_.contains(server.get())) {
                logEvent(server->connection.address().server() + ": " + connectionEvent(server->connection));
                server->connection.start();
            }
        for (auto& server : servers_)
            started_.insert(server.get());
    }

    // Every drill ends before its channel; the goodbye goes while the loop runs.
    void stop()
    {
        for (auto& server : servers_)
            forgetHosts(*server);
        for (auto& server : servers_)
            server->hosts.clear();
        for (auto& server : servers_)
            server->connection.stop();
    }

    // Whether every channel has been asked for, or waits on a connection that failed
    // for now: a server down at the start holds back no other network's channels.
    bool allAsked() const
    {
        for (auto const& server : servers_)
            for (auto const& channel : server->channels) {
                chat::ChannelState const state = channel->status().state;
                if (!channel->joinAsked() && state != chat::ChannelState::Reconnecting &&
                    state != chat::ChannelState::Refused && state != chat::ChannelState::NotInChannel)
                    return false;
            }
        return true;
    }

    host::ChannelCount count() const
    {
        host::ChannelCount count;
        for (auto const& server : servers_)
            for (auto const& channel : server->channels) {
                ++count.total;
                if (channel->status().state == chat::ChannelState::Joined)
                    ++count.joined;
            }
        return count;
    }

    void clear()
    {
        for (auto* list : {&servers_, &retired_})
            for (auto& server : *list) {
                forgetHosts(*server);
                server->hosts.clear();
                server->channels.clear();
            }
    }

private:
    void forgetHosts(Server& server)
    {
        if (page)
            for (auto const& host : server.hosts)
                page->forget(*host);
    }

    Server* serverAt(irc::ServerAddress const& address)
    {
        for (auto& server : servers_)
            if (host::sameServer(server->connection.address(), address))
                return server.get();
        return nullptr;
    }

    std::size_t indexOf(Server& server, std::string const& name) const
    {
        std::size_t at = 0;
        while (at < server.channels.size() && !server.connection.sameName(server.channels[at]->name(), name))
            ++at;
        return at;
    }

    Server& serverFor(host::NetworkConfig const& network)
    {
        if (Server* const known = serverAt(network.server))
            return *known;
        irc::Secret password;
        auto const read = std::find_if(passwords_.begin(), passwords_.end(),
            [&](auto const& p) { return host::sameServer(p.first, network.server); });
        if (read != passwords_.end()) {
            password = std::move(read->second);
            passwords_.erase(read);
        } else if (!commandLinePassword.empty()) {
            password = irc::Secret(std::string(commandLinePassword.reveal()));
        }
        irc::ConnectionConfig config{.insecure = network.insecure,
            .nick = network.nick,
            .password = std::move(password),
            .account = network.account,
            .rate = rateOf(network)};
        servers_.push_back(std::make_unique<Server>(drills_.scheduler(), retries_, network.server, std::move(config)));
        Server& server = *servers_.back();
        server.connection.onStatusChanged = [&server] {
            std::string const event = connectionEvent(server.connection);
            bool const givenUp = server.connection.status().state == chat::ChannelState::Refused;
            if (!event.empty() && event != server.logged)
                logEvent(server.connection.address().server() + ": " + event,
                    givenUp ? host::Priority::Warning : host::Priority::Info);
            server.logged = event;
        };
        // Answered through the first channel that can: a NOTICE to the asker alone.
        server.connection.onPrivateMessage = [&server](chat::ChannelMessage const& message) {
            std::vector<host::ChannelHost*> hosts;
            for (auto const& host : server.hosts)
                hosts.push_back(host.get());
            host::ChannelHost::answerPrivately(hosts, message, [&server, nick = message.nick](std::string const& text) {
                for (auto const& channel : server.channels)
                    if (channel->tell(nick, text))
                        return;
            });
        };
        return server;
    }

public:
    // The password of the command line, for every server named there.
    irc::Secret commandLinePassword;

private:
    shell::Application& drills_;
    core::RandomSource& retries_;
    std::vector<std::pair<irc::ServerAddress, irc::Secret>> passwords_;
    std::vector<std::unique_ptr<Server>> servers_;
    std::vector<std::unique_ptr<Server>> retired_;
    std::set<Server const*> started_;
};

// SIGTERM and SIGINT, and SIGHUP, reach the event loop through a socket pair.
int signalSockets[2] = {-1, -1};

extern "C" void onSignal(int signal)
{
    char const byte = signal == SIGHUP ? 'h' : 't';
    [[maybe_unused]] ssize_t const written = ::write(signalSockets[0], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int status = 0;
    std::optional<Options> options = parse(arguments, status);
    if (!options)
        return status;

    // Networks are told apart by the addresses their names resolve to, looked up at the
    // start, and on a reload for a name not resolved yet. A name that does not resolve
    // is a network of its own, whose connection tries again as for any server it cannot
    // reach.
    std::map<std::string, std::vector<std::string>> resolved;
    host::Resolver const resolve = [&resolved](std::string const& name) {
        std::vector<std::string>& addresses = resolved[name];
        if (addresses.empty())
            addresses = host::resolveHost(name);
        return addresses;
    };
    std::string error;
    std::optional<host::Config> config =
        options->configFile.empty() ? configOf(*options, resolve) : readConfig(options->configFile, resolve, error);
    if (!config) {
        logFatal(error);
        return 2;
    }

    QCoreApplication application(argc, argv);
    core::SteadyClock clock;
    core::LocalTimeOfDay timeOfDay;
    core::MersenneRandom random;
    shell::Application drills(clock, timeOfDay, random);
    net::QtDriver driver(drills.scheduler());
    net::SeededRandom retries;
    std::unique_ptr<record::ThreadedRecorder> recorder;
    std::unique_ptr<host::ThreadedReader> reader;
    if (!options->noRecord) {
        record::Places const places = record::Places::forHost(options->recordFolder);
        recorder = std::make_unique<record::ThreadedRecorder>(kProgram,
            record::ThreadedRecorder::Options{.database = places.database,
                .offNote = places.offNote,
                .say = [](std::string const& fault) { logEvent(kProgram + (": " + fault), host::Priority::Warning); },
                .tell = [](std::string const& news) { logEvent(kProgram + (": " + news)); },
                .openAtStart = true});
        // The record's answers come back to the event loop as any other event.
        host::ThreadedReader::Opener open = [database = places.database](std::atomic<bool> const* giveUp) {
            return std::make_unique<record::Store>(record::Store::openToRead(database, {.giveUp = giveUp}));
        };
        reader = std::make_unique<host::ThreadedReader>(std::move(open), [&drills](std::function<void()> answer) {
            QMetaObject::invokeMethod(
                qApp, [&drills, answer = std::move(answer)] { drills.dispatch(answer); }, Qt::QueuedConnection);
        });
    }

    // The team page reads the record on threads of its own; the IRC loop only hands
    // it the channels' state and their attempts.
    std::unique_ptr<host::TeamPage> page;
    if (!config->webListen.empty())
        page = std::make_unique<host::TeamPage>(
            web::ServerOptions{.address = *web::parseListenAddress(config->webListen, error)},
            options->noRecord ? std::filesystem::path() : record::Places::forHost(options->recordFolder).database,
            practice::drills(), [](std::string const& fault) { logEvent(fault, host::Priority::Warning); });

    Hosting hosting(drills, retries);
    hosting.page = page.get();
    hosting.recorder = recorder.get();
    hosting.reader = reader.get();
    hosting.commandLinePassword = irc::Secret(std::move(options->password));
    if (!hosting.readPasswords(*config, options->configFile, error)) {
        logFatal(error);
        return 2;
    }
    for (host::NetworkConfig const& network : config->networks)
        for (host::ChannelConfig const& channel : network.channels)
            hosting.join(network, channel);
    if (page && !page->start(error)) {
        logFatal(error);
        return 1;
    }
    if (page)
        logEvent("serving the team page on " + page->url());

    // Under systemd the service is ready once every channel has been asked for, or
    // the bound has passed.
    host::Readiness readiness(
        host::ServiceNotice::fromEnvironment(), drills.scheduler(), [&hosting] { return hosting.allAsked(); },
        [&hosting] { return hosting.count(); });

    // Reads the file again and changes only the channels that changed in it.
    auto const reload = [&] {
        std::string why;
        std::optional<host::Config> next = readConfig(options->configFile, resolve, why);
        if (next && !hosting.readPasswords(*next, options->configFile, why))
            next.reset();
        if (!next) {
            logEvent("not reloaded, keeping the running configuration: " + why, host::Priority::Warning);
            readiness.refused(why);
            return;
        }
        for (host::NetworkConfig const& was : config->networks)
            for (host::NetworkConfig const& now : next->networks)
                if (host::sameServer(was.server, now.server) &&
                    (was.nick != now.nick || was.passwordFile != now.passwordFile || was.account != now.account ||
                        was.insecure != now.insecure))
                    logEvent(now.server.server() + ": the login changes when drillhost starts again",
                        host::Priority::Notice);
                else if (host::sameServer(was.server, now.server) &&
                    (was.linesPerSecond != now.linesPerSecond || was.burst != now.burst))
                    logEvent(now.server.server() + ": the rate limit changes when drillhost starts again",
                        host::Priority::Notice);
        if (next->webListen != config->webListen)
            logEvent("the team page's address changes when drillhost starts again", host::Priority::Notice);
        host::ConfigChange const change = host::diffConfigs(*config, *next);
        for (host::ChannelRef const& part : change.parts)
            hosting.part(part.server, part.channel.name);
        for (host::ChannelRef const& join : change.joins)
            for (host::NetworkConfig const& network : next->networks)
                if (host::sameServer(network.server, join.server))
                    hosting.join(network, join.channel);
        for (host::ChannelRef const& update : change.updates)
            hosting.update(update.server, update.channel);
        hosting.disconnectUnused();
        hosting.start();
        std::string changed;
        auto const tell = [&changed](char const* what, std::vector<host::ChannelRef> const& channels) {
            for (std::size_t at = 0; at < channels.size(); ++at)
                changed += (at > 0 ? ", " : (changed.empty() ? "" : "; ") + std::string(what) + " ") +
                    channels[at].server.server() + " " + channels[at].channel.name;
        };
        tell("joined", change.joins);
        tell("parted", change.parts);
        tell("updated", change.updates);
        logEvent("reloaded " + options->configFile + ": " + (changed.empty() ? "nothing changed" : changed));
        config = std::move(next);
    };

    core::Scheduler::ListenerId const readinessCheck = drills.scheduler().onDispatched([&readiness, &page] {
        readiness.check();
        if (page)
            page->publish();
    });

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        logFatal(std::string("socketpair: ") + std::strerror(errno));
        return 1;
    }
    QSocketNotifier notifier(signalSockets[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        [[maybe_unused]] ssize_t const read = ::read(signalSockets[1], &byte, 1);
        if (byte == 'h') {
            readiness.reloading();
            if (options->configFile.empty()) {
                logEvent("not reloaded: drillhost was started without a configuration file", host::Priority::Warning);
                readiness.refused("drillhost was started without a configuration file");
            } else {
                drills.dispatch(reload);
            }
            return;
        }
        readiness.stopping();
        logEvent("stopping: saying goodbye");
        hosting.stop();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);

    drills.dispatch([&hosting] { hosting.start(); });
    int const result = QCoreApplication::exec();
    drills.scheduler().forgetDispatched(readinessCheck);
    hosting.clear();
    return result;
}
