// drillhost: the drills in many chat channels at once, with no display. Every
// channel's drill, every connection and the event loop share one scheduler.

#include "channel_host.h"
#include "connection.h"
#include "drill_list.h"
#include "environment.h"
#include "irc_socket.h"
#include "membership.h"
#include "places.h"
#include "qt_driver.h"
#include "recorder.h"
#include "secret.h"
#include "url.h"
#include "window.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <sys/socket.h>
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
           "Hosts the practice drills in chat channels, with no display\n"
           "\n"
           "Joins every channel named, such as irc://127.0.0.1:6667/#practice or\n"
           "ircs://irc.example.org/#team; channels on the same server and port share one\n"
           "connection. Anyone in a channel may command the drill there: !help lists the\n"
           "commands, !train makes the asker the trainee.\n"
           "\n"
           "Options:\n"
           "  -h, --help              show this help and exit\n"
           "  -v, --version           show the version and exit\n"
           "      --nick NICK         the bot's nickname (Practice by default)\n"
           "      --key KEY           the channels' key, for channels that have one\n"
           "      --password-file FILE  read the password from the first line of FILE\n"
           "      --insecure          do not verify the certificate of an ircs:// server\n"
           "      --record-folder DIR  keep the practice record in DIR ($STATE_DIRECTORY by\n"
           "                          default, else the user's data folder)\n"
           "      --no-record         record no attempt\n"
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
    std::vector<irc::ChannelAddress> channels;
    std::string nick = "Practice";
    std::string key;
    std::string password;
    bool insecure = false;
    std::string recordFolder;
    bool noRecord = false;
};

bool isNicknameCharacter(char c, bool first)
{
    bool const letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool const special = std::string_view("[]\\`_^{|}").find(c) != std::string_view::npos;
    return letter || special || (!first && ((c >= '0' && c <= '9') || c == '-'));
}

bool isNickname(std::string_view nick)
{
    if (nick.empty() || !isNicknameCharacter(nick[0], true))
        return false;
    return std::all_of(nick.begin(), nick.end(), [](char c) { return isNicknameCharacter(c, false); });
}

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

// Reads the command line, or says why not on standard error and gives the status.
std::optional<Options> parse(QStringList const& arguments, int& status)
{
    status = 2;
    auto fail = [](std::string const& what) {
        std::fprintf(stderr, "%s: %s; 'drillhost --help' lists the options\n", kProgram, what.c_str());
        return std::nullopt;
    };
    QCommandLineParser parser;
    QCommandLineOption const help(QStringList{"h", "help"});
    QCommandLineOption const version(QStringList{"v", "version"});
    QCommandLineOption const nick("nick", {}, "NICK");
    QCommandLineOption const key("key", {}, "KEY");
    QCommandLineOption const passwordFile("password-file", {}, "FILE");
    QCommandLineOption const insecure("insecure");
    QCommandLineOption const recordFolder("record-folder", {}, "DIR");
    QCommandLineOption const noRecord("no-record");
    parser.addOptions({help, version, nick, key, passwordFile, insecure, recordFolder, noRecord});
    if (!parser.parse(arguments))
        return fail(parser.errorText().toStdString());
    if (parser.isSet(help) || parser.isSet(version)) {
        std::string const text = parser.isSet(help) ? helpText() : versionText();
        status = std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
        return std::nullopt;
    }
    Options options;
    for (QString const& url : parser.positionalArguments()) {
        irc::ParsedAddress parsed = irc::parseChannelUrl(url.toStdString());
        // The URL is not repeated: what stands before its '@' may be a password.
        if (!parsed.address)
            return fail("a URL: " + parsed.error + "; a channel URL looks like irc://127.0.0.1:6667/#practice");
        options.channels.push_back(std::move(*parsed.address));
    }
    if (options.channels.empty())
        return fail("no channel named");
    options.insecure = parser.isSet(insecure);
    options.recordFolder = parser.value(recordFolder).toStdString();
    options.noRecord = parser.isSet(noRecord);
    if (options.insecure &&
        std::none_of(options.channels.begin(), options.channels.end(), [](auto const& c) { return c.tls; }))
        return fail("--insecure is for ircs:// channels: a plain irc:// connection has no certificate");
    if (parser.isSet(nick)) {
        options.nick = parser.value(nick).toStdString();
        if (!isNickname(options.nick))
            return fail("--nick takes a nickname: a letter or one of []\\`_^{|} first, then those, digits and '-'");
    }
    if (parser.isSet(key)) {
        options.key = parser.value(key).toStdString();
        if (!isJoinWord(options.key))
            return fail("--key must be a word without spaces, commas or control characters");
    }
    if (parser.isSet(passwordFile)) {
        QFile file(parser.value(passwordFile));
        if (!file.open(QIODevice::ReadOnly))
            return fail("--password-file cannot be read: " + file.errorString().toStdString());
        QByteArray line = file.readLine(kPasswordFileLimit + 1);
        if (line.size() >= kPasswordFileLimit && !line.endsWith('\n'))
            return fail("--password-file holds no line end in its first 4096 bytes");
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        options.password = line.toStdString();
        line.fill('\0');
        if (!isPasswordText(options.password))
            return fail("--password-file holds no password on its first line, or one with a NUL");
    } else if (char const* fromEnvironment = std::getenv(kPasswordVariable)) {
        options.password = fromEnvironment;
        if (!isPasswordText(options.password))
            return fail(std::string("the password in ") + kPasswordVariable + " is empty or holds a line end");
    }
    status = 0;
    return options;
}

// The jitter of the connections' retries, drawn apart from the drills' own random
// sequence and seeded afresh, so that hosts restarted together do not retry together.
class SeededRandom final : public core::RandomSource {
public:
    SeededRandom() : engine_(std::random_device{}()) {}
    double next() override { return static_cast<double>(engine_()) * 0x1p-32; }

private:
    std::mt19937 engine_;
};

// One server: its socket and connection, and the channels on it.
struct Server {
    Server(core::Scheduler& scheduler, core::RandomSource& random, irc::ServerAddress const& address,
        irc::ConnectionConfig config)
        : connection(scheduler, socket, random, address, std::move(config))
    {
    }
    net::IrcSocket socket;
    irc::Connection connection;
    std::vector<std::unique_ptr<irc::ChannelMembership>> channels;
    std::vector<std::unique_ptr<host::ChannelHost>> hosts;
};

// SIGTERM and SIGINT reach the event loop through a socket pair.
int signalSockets[2] = {-1, -1};

extern "C" void onSignal(int)
{
    char const byte = 1;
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

    QCoreApplication application(argc, argv);
    core::SteadyClock clock;
    core::LocalTimeOfDay timeOfDay;
    core::MersenneRandom random;
    shell::Application drills(clock, timeOfDay, random);
    net::QtDriver driver(drills.scheduler());
    SeededRandom retries;
    std::unique_ptr<record::SqliteRecorder> recorder;
    std::unique_ptr<host::ThreadedReader> reader;
    if (!options->noRecord) {
        record::Places const places = record::Places::forHost(options->recordFolder);
        recorder = std::make_unique<record::SqliteRecorder>(
            kProgram, record::SqliteRecorder::Options{.database = places.database, .offNote = places.offNote});
        // The record's answers come back to the event loop as any other event.
        reader = std::make_unique<host::ThreadedReader>(places.database, [&drills](std::function<void()> answer) {
            QMetaObject::invokeMethod(
                qApp, [&drills, answer = std::move(answer)] { drills.dispatch(answer); }, Qt::QueuedConnection);
        });
    }

    std::vector<std::unique_ptr<Server>> servers;
    for (irc::ChannelAddress const& channel : options->channels) {
        auto const same = [&](std::unique_ptr<Server> const& server) {
            irc::ServerAddress const& address = server->connection.address();
            return address.host == channel.host && address.port == channel.port && address.tls == channel.tls;
        };
        auto found = std::find_if(servers.begin(), servers.end(), same);
        if (found == servers.end()) {
            irc::ConnectionConfig config{.insecure = options->insecure,
                .nick = options->nick,
                .password = irc::Secret(std::string(options->password))};
            servers.push_back(std::make_unique<Server>(drills.scheduler(), retries, channel, std::move(config)));
            found = servers.end() - 1;
        }
        Server& server = **found;
        if (std::any_of(server.channels.begin(), server.channels.end(),
                [&](auto const& joined) { return server.connection.sameName(joined->name(), channel.channel); }))
            continue;
        server.channels.push_back(
            std::make_unique<irc::ChannelMembership>(server.connection, channel.channel, options->key));
        server.hosts.push_back(std::make_unique<host::ChannelHost>(drills, *server.channels.back(), practice::drills(),
            host::Recording{.network = channel.server(), .recorder = recorder.get(), .reader = reader.get()}));
        std::fprintf(stderr, "%s: joining %s on %s\n", kProgram, channel.channel.c_str(), channel.server().c_str());
    }
    irc::Secret const wiped(std::move(options->password));

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        std::perror("drillhost: socketpair");
        return 1;
    }
    QSocketNotifier notifier(signalSockets[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&servers] {
        char byte = 0;
        [[maybe_unused]] ssize_t const read = ::read(signalSockets[1], &byte, 1);
        std::fprintf(stderr, "%s: saying goodbye\n", kProgram);
        // Every drill ends before its channel; the goodbye goes while the loop runs.
        for (auto& server : servers)
            server->hosts.clear();
        for (auto& server : servers)
            server->connection.stop();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    drills.dispatch([&servers] {
        for (auto& server : servers)
            server->connection.start();
    });
    int const result = QCoreApplication::exec();
    for (auto& server : servers) {
        server->hosts.clear();
        server->channels.clear();
    }
    return result;
}
