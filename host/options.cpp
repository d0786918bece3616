/*
 * Turns the command line into options, and those into the configuration the host runs from.
 * Parsing ends either in options or in a message with an exit status, which answer() prints. The
 * channels come from URLs or from a configuration file, never both, and configOf gives the same
 * Config type for either. The checking helpers return a fault as text, or nothing when all is
 * well, and fill in the options as they go; parseCommandLine drops those options when there is a
 * fault.
 */
#include "options.h"

#include "address.h"
#include "listen_address.h"
#include "log.h"
#include "nick.h"
#include "password_file.h"

#include <QCommandLineParser>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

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
           "      --record postgresql://USER@HOST:PORT/DATABASE\n"
           "                          keep the record in PostgreSQL, shared with other hosts\n"
           "                          of the same channels (the password from the\n"
           "                          configuration's record_password_file, the service's\n"
           "                          credential record-password or PGPASSFILE)\n"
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

// In a JOIN line a space ends the parameter and a comma separates keys, so either would split the
// key. The cast matters where char is signed: without it the bytes of a non-ASCII key would be
// negative and count as control characters.
bool isJoinWord(std::string_view word)
{
    return !word.empty() && std::none_of(word.begin(), word.end(), [](char c) {
        return c == ' ' || c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

// Holds each option as a member, so that the helpers ask for the same object that was registered
// and not for a name spelled a second time. An option with a value name, such as NICK, takes a
// value; the others are plain switches.
struct Parser {
    Parser()
    {
        parser.addOptions(
            {help, version, nick, key, passwordFile, insecure, config, recordFolder, record, noRecord, web});
    }

    QCommandLineParser parser;
    QCommandLineOption const help = QCommandLineOption(QStringList{"h", "help"});
    QCommandLineOption const version = QCommandLineOption(QStringList{"v", "version"});
    QCommandLineOption const nick = QCommandLineOption("nick", {}, "NICK");
    QCommandLineOption const key = QCommandLineOption("key", {}, "KEY");
    QCommandLineOption const passwordFile = QCommandLineOption("password-file", {}, "FILE");
    QCommandLineOption const insecure = QCommandLineOption("insecure");
    QCommandLineOption const config = QCommandLineOption("config", {}, "FILE");
    QCommandLineOption const recordFolder = QCommandLineOption("record-folder", {}, "DIR");
    QCommandLineOption const record = QCommandLineOption("record", {}, "ADDRESS");
    QCommandLineOption const noRecord = QCommandLineOption("no-record");
    QCommandLineOption const web = QCommandLineOption("web", {}, "ADDRESS:PORT");
};

// Why the parser refused the arguments, as a clause of ours.
std::string refusal(QCommandLineParser const& parser)
{
    if (!parser.unknownOptionNames().isEmpty()) {
        // Only the first unknown option is named. Qt gives names without their dashes, so they are
        // put back by length: "x" becomes "-x" and "nik" becomes "--nik".
        QString const name = parser.unknownOptionNames().front();
        return "unknown option '" + std::string(name.size() > 1 ? "--" : "-") + name.toStdString() + "'";
    }
    // Qt words it as a sentence of its own: "Missing value after '--nick'."
    std::string error = parser.errorText().toStdString();
    if (!error.empty())
        error[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(error[0])));
    if (error.ends_with('.'))
        error.pop_back();
    return error;
}

// With --config, which names the networks and their logins, nothing else may.
std::optional<std::string> readConfigOption(Parser const& p, Options& options)
{
    QCommandLineParser const& parser = p.parser;
    if (!parser.positionalArguments().isEmpty())
        return "--config names the channels: no URL goes with it";
    if (parser.isSet(p.web))
        return "--web goes in the configuration file, as [web] listen, with page = true for each channel shown";
    // The file alone supplies the networks and logins, so these options would have no effect
    // beside it; they are refused instead of being dropped in silence. --record, --record-folder
    // and --no-record are not in the list and may go with --config.
    for (QCommandLineOption const* other : {&p.nick, &p.key, &p.passwordFile, &p.insecure})
        if (parser.isSet(*other))
            return "--" + other->names().front().toStdString() +
                " goes in the configuration file, for each network or channel";
    options.configFile = parser.value(p.config).toStdString();
    return std::nullopt;
}

// The channels' URLs and where their page is served.
std::optional<std::string> readChannels(Parser const& p, Options& options)
{
    QCommandLineParser const& parser = p.parser;
    // Stops at the first URL that does not parse and quotes it, so one bad channel refuses the
    // whole command line.
    for (QString const& url : parser.positionalArguments()) {
        irc::ParsedAddress parsed = irc::parseChannelUrl(url.toStdString());
        if (!parsed.address)
            return irc::quotedUrl(url.toStdString()) + ": " + parsed.error +
                "; a channel URL looks like irc://127.0.0.1:6667/#practice";
        options.channels.push_back(std::move(*parsed.address));
    }
    if (options.channels.empty())
        return "no channel named";
    if (parser.isSet(p.web)) {
        std::string why;
        options.web = parser.value(p.web).toStdString();
        // Parsed here only to find a fault early, while it can still be reported as one of the
        // command line. The options keep the text.
        if (!web::parseListenAddress(options.web, why))
            return "--web takes " + why;
    }
    return std::nullopt;
}

// How the bot logs in to the channels' servers: its certificate check, nickname,
// the channels' key and the password, from its file or the environment.
std::optional<std::string> readLogin(Parser const& p, Options& options)
{
    QCommandLineParser const& parser = p.parser;
    options.insecure = parser.isSet(p.insecure);
    if (options.insecure &&
        std::none_of(options.channels.begin(), options.channels.end(), [](auto const& c) { return c.tls; }))
        return "--insecure is for ircs:// channels: a plain irc:// connection has no certificate";
    if (parser.isSet(p.nick)) {
        options.nick = parser.value(p.nick).toStdString();
        if (!irc::isPlainNick(options.nick))
            return "--nick takes a nickname: a letter or one of []\\`_^{|} first, then those, digits and '-'";
    }
    if (parser.isSet(p.key)) {
        options.key = parser.value(p.key).toStdString();
        if (!isJoinWord(options.key))
            return "--key must be a word without spaces, commas or control characters";
    }
    // The file wins: the environment variable is not looked at when --password-file is given, even
    // if that file cannot be read, which is a fault.
    if (parser.isSet(p.passwordFile)) {
        std::string error;
        std::optional<std::string> password = readPasswordFile(parser.value(p.passwordFile).toStdString(), error);
        if (!password)
            return "--password-file '" + parser.value(p.passwordFile).toStdString() + "' " + error;
        options.password = std::move(*password);
    } else if (char const* fromEnvironment = std::getenv(kPasswordVariable)) {
        options.password = fromEnvironment;
        // Checked because the value has not been through readPasswordFile. A variable that is set
        // but does not hold a usable password is a fault, not a login without one.
        if (!isPasswordText(options.password))
            return std::string("the password in ") + kPasswordVariable + " is empty or holds a line end";
    }
    return std::nullopt;
}

} // namespace

// Expects the program's name as the first argument, as in argv, because Qt's parser skips it. The
// result holds options when the host should run. Otherwise it holds a message for answer(): a
// fault with status 2, or the help or version text.
CommandLine parseCommandLine(std::vector<std::string> const& argumentBytes)
{
    auto fail = [](std::string const& what) {
        return CommandLine{.status = 2, .message = what + "; 'drillhost --help' lists the options"};
    };
    QStringList arguments;
    // The arguments arrive in the locale's encoding and are decoded here; the toStdString() calls
    // further on give UTF-8.
    for (std::string const& argument : argumentBytes)
        arguments << QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size()));
    Parser p;
    QCommandLineParser& parser = p.parser;
    // parse() only reports a fault, where Qt's process() would print it and end the program. It
    // comes before the test for --help, so "--help --bogus" is refused as an unknown option.
    if (!parser.parse(arguments))
        return fail(refusal(parser));
    // Answered before anything else is checked, so that "drillhost --help" works with no channel
    // named. With both options given, the help is shown.
    if (parser.isSet(p.help) || parser.isSet(p.version))
        return {.message = parser.isSet(p.help) ? helpText() : versionText()};
    Options options;
    options.recordFolder = parser.value(p.recordFolder).toStdString();
    options.noRecord = parser.isSet(p.noRecord);
    if (parser.isSet(p.record)) {
        std::string const address = parser.value(p.record).toStdString();
        std::string why;
        if (options.noRecord)
            return fail("--record and --no-record cannot both be given");
        // The form is tested before the details, so that a folder given by mistake is answered
        // with a pointer to --record-folder, while an address of the right form with a fault in it
        // gets the parser's own reason.
        if (!record::postgres::isAddress(address))
            return fail("--record must be a database's address, postgresql://USER@HOST:PORT/DATABASE (a host's own "
                        "record is kept in the folder that --record-folder names)");
        if (!record::postgres::parseAddress(address, why))
            return fail("--record: " + why);
        options.record = address;
    }
    // Exactly one of the two helpers runs. The login is read only for channels from the command
    // line, and only once those are known to be good.
    std::optional<std::string> fault = parser.isSet(p.config) ? readConfigOption(p, options) : readChannels(p, options);
    if (!fault && !parser.isSet(p.config))
        fault = readLogin(p, options);
    if (fault)
        return fail(*fault);
    return {.options = std::move(options)};
}

namespace {

// The command line's channels as a configuration.
Config configOfChannels(Options const& options, Resolver const& resolve)
{
    Config config;
    for (irc::ChannelAddress channel : options.channels) {
        channel.resolved = resolve(channel.host);
        auto network = std::find_if(config.networks.begin(), config.networks.end(),
            [&](NetworkConfig const& known) { return sameServer(known.server, channel); });
        if (network == config.networks.end()) {
            config.networks.push_back({.server = channel, .nick = options.nick, .insecure = options.insecure});
            // push_back may have moved the vector's storage, so the iterator is taken anew.
            network = config.networks.end() - 1;
        }
        // The server's own case rule is not known yet; the one every server has must do.
        if (std::none_of(network->channels.begin(), network->channels.end(),
                [&](ChannelConfig const& known) { return sameChannel(known.name, channel.channel); }))
            network->channels.push_back({.name = channel.channel, .key = options.key, .page = !options.web.empty()});
    }
    // Empty when --web was not given, and then each channel's `page` is false as well.
    config.webListen = options.web;
    return config;
}

} // namespace

// Used for a file named with --config. On failure it returns nothing and leaves one line in
// `error`, which the caller can log as it is.
std::optional<Config> readConfig(
    std::string const& fileName, Resolver const& resolve, shell::DrillList drills, std::string& error)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        error = fileName + ": cannot be read: " + file.errorString().toStdString();
        return std::nullopt;
    }
    QByteArray const text = file.readAll();
    ParsedConfig parsed = parseConfig(text.toStdString(), fileName, drills, resolve);
    if (!parsed.config) {
        // Relies on parseConfig giving at least one error whenever it gives no configuration.
        // Three errors read as the first one followed by " (and 2 more)".
        error = parsed.errors.front();
        if (parsed.errors.size() > 1)
            error += " (and " + std::to_string(parsed.errors.size() - 1) + " more)";
    }
    // The move is needed because a member of a local object is not moved from by a plain return.
    // After a failure this passes on the empty optional.
    return std::move(parsed.config);
}

// Fails only for a configuration file; channels from the command line have been checked by then
// and always give a configuration, leaving `error` untouched.
std::optional<Config> configOf(
    Options const& options, Resolver const& resolve, shell::DrillList drills, std::string& error)
{
    std::optional<Config> config = options.configFile.empty() ? configOfChannels(options, resolve)
                                                              : readConfig(options.configFile, resolve, drills, error);
    // An address given with --record replaces the one in the configuration file. Without the
    // option the file's own stands.
    if (config && !options.record.empty())
        config->record.address = options.record;
    return config;
}

// Gives the process its exit status. A fault goes to standard error through the log and keeps its
// own status. The help or version text goes to standard output and gives 0, or 1 when it cannot be
// written; the flush is needed to learn that, since fputs may only fill a buffer.
int answer(CommandLine const& commandLine)
{
    if (commandLine.status != 0) {
        log(Priority::Error, std::string(kProgram) + ": " + commandLine.message);
        return commandLine.status;
    }
    // The help piped into a full disk or a closed pipe is no success.
    return std::fputs(commandLine.message.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}

} // namespace host
