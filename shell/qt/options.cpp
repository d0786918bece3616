/*
 * Turns the arguments of a practice program into a CommandLine, holding either an exit status with
 * the text to print or the options of the session and the arguments left for Qt. parseCommandLine
 * lets a Parser split the arguments, answers syntax errors, help and version, and then has
 * readChannel and readPassword fill the same Options. Each of those two returns a text when it
 * refuses something, which failure makes into a message with status 2. Their order counts:
 * readPassword consults the environment only once readChannel has stored a channel. The results
 * are returned as values, so printing and ending are left to the caller.
 */
#include "qt/options.h"

#include "nick.h"
#include "qt/application.h"

#include <QCommandLineParser>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace shell::qt {

namespace {

// Counted in bytes, without the line end. A line of exactly 79 bytes still stands, since
// appendWrapped breaks only beyond it.
constexpr std::size_t kWidth = 79;
// Where the descriptions of a two-column list start.
constexpr std::size_t kDescriptionColumn = 30;
// A password is one line. A file with no line end this early holds none, and may be
// endless, such as /dev/zero.
constexpr qint64 kPasswordFileLimit = 4096;

// Appends `text` wrapped at the width: the first line after `lead`, padded to
// `indent`, and every further line indented by `indent`.
void appendWrapped(std::string& out, std::string_view lead, std::string_view text, std::size_t indent)
{
    std::string line(lead);
    // At least two spaces must part the lead from the text. With an indent of 30, a lead of 28
    // bytes shares the line with its description, while one of 29 gets a line of its own and the
    // description starts below it.
    if (!line.empty() && line.size() + 2 > indent) {
        out += line + '\n';
        line.clear();
    }
    // Pads the lead to the text column, or makes a blank indent when the lead is empty or has just
    // been written out.
    line.resize(indent, ' ');
    bool lineEmpty = true;
    std::size_t position = 0;
    while (position < text.size()) {
        // After the last space `find` gives npos, which the minimum turns into the end of the
        // text; `position` then passes the end and the loop stops. Spaces in a row give empty
        // words, which are skipped, so they shrink to one.
        std::size_t const end = std::min(text.find(' ', position), text.size());
        std::string_view const word = text.substr(position, end - position);
        position = end + 1;
        if (word.empty())
            continue;
        // `lineEmpty` tells whether a word stands on the line, which `line.empty()` cannot, as the
        // line already holds its indent or lead. After 70 bytes a word of 8 still fits (70 + 1 + 8
        // = 79) and one of 9 moves down. A word too long for any line is put on one whole, without
        // a blank line before it.
        if (!lineEmpty && line.size() + 1 + word.size() > kWidth) {
            out += line + '\n';
            line.assign(indent, ' ');
            lineEmpty = true;
        }
        if (!lineEmpty)
            line += ' ';
        line += word;
        lineEmpty = false;
    }
    out += line + '\n';
}

// One entry of the help's option list. An empty `value` marks a flag. The description owns its
// text because some are put together with the scripted player's name at run time.
struct OptionText {
    char const* names;
    char const* value;
    std::string description;
};

// These texts feed only the help. The options that are really accepted are declared in Parser, so
// a new option has to be entered in both places.
std::vector<OptionText> optionTexts(ProgramInfo const& info)
{
    std::string const player = info.scriptedPlayer;
    return {
        {"-h, --help", "", "show this help and exit"},
        {"-v, --version", "", "show the version and exit"},
        {"--no-record", "", "keep no record of this session's attempts"},
        {"--channel", "URL",
            "drill in the chat channel at URL, an irc:// or ircs:// URL as above, joining it as " + player},
        {"--key", "KEY", "the channel's key, for a channel that has one"},
        {"--nick", "NICK",
            "join the channel as NICK instead of " + player +
                "; when the server refuses a nickname, the program takes a shortened or numbered one"},
        {"--password-file", "FILE", "read the password from the first line of FILE"},
        {"--insecure", "",
            "accept an ircs:// server's certificate that cannot be verified, such as a self-signed one, and say so"},
        {"--quiet-lines", "", "do not speak each new transcript line to a screen reader"},
    };
}

// The help is also the source of the manual page, which help2man makes of it: the
// lines after "Usage" are the description, "Options:", "Environment:", "Files:" and
// "Examples:" its sections, indented "$ " lines examples.
std::string helpText(ProgramInfo const& info)
{
    std::string const name = info.name;
    std::string const player = info.scriptedPlayer;
    std::string text = "Usage: " + name + " [OPTION]...\n" + info.summary + ".\n\n";
    appendWrapped(text, "",
        std::string(info.drill) + ". " + name +
            " opens its practice window, where you type your moves and the program answers and judges them.",
        0);
    text += '\n';
    appendWrapped(text, "",
        "With --channel, the drill runs in a real chat channel: the program joins it as the scripted player " + player +
            " and as referee, the trainee plays from any chat client, and the window stays the host's control "
            "panel, its transcript showing the channel. A channel URL is irc://HOST[:PORT]/#CHANNEL for plain "
            "text, on port 6667 unless PORT is given, or ircs://HOST[:PORT]/#CHANNEL for TLS, on port 6697 unless "
            "PORT is given, with the server's certificate checked against the system's certificates. The channel "
            "may also stand as the path, without its '#': ircs://irc.example.org/practice.",
        0);
    text += '\n';
    appendWrapped(text, "",
        "A password for the server or for its SASL PLAIN login is never given on the command line, where other "
        "users of the machine can read it, nor in the URL: it comes from the file that --password-file names, or "
        "else from the environment variable " +
            std::string(kPasswordVariable) + ". It is never printed or logged.",
        0);
    text += "\nOptions:\n";
    for (OptionText const& option : optionTexts(info)) {
        // An option without a short form begins with two dashes and is indented by four more
        // columns, the width of "-h, ", so that all the long names line up.
        std::string lead = option.names[1] == '-' ? "      " : "  ";
        lead += option.names;
        if (*option.value)
            lead += std::string(" ") + option.value;
        appendWrapped(text, lead, option.description, kDescriptionColumn);
    }
    text += '\n';
    appendWrapped(text, "", "Qt's own options, such as -platform NAME and -style NAME, are passed on to Qt.", 0);
    text += "\nExit status:\n";
    appendWrapped(text, "  0", "the windows were closed, or --help or --version answered", 6);
    appendWrapped(text, "  2",
        "an unknown option or a wrong value, or no display to open the window on, which one line on standard error "
        "says",
        6);
    text += "\nEnvironment:\n";
    appendWrapped(text, "  " + std::string(kPasswordVariable),
        "the password for the server or for its SASL PLAIN login, when no --password-file is given",
        kDescriptionColumn);
    appendWrapped(text, "  XDG_DATA_HOME", "where the practice record is kept; ~/.local/share unless it is set",
        kDescriptionColumn);
    text += "\nFiles:\n";
    appendWrapped(text, "  $XDG_DATA_HOME/practice-suite/record.sqlite3",
        "the practice record: every attempt in every program of the suite, which scorebook shows; --no-record "
        "keeps this session's attempts out of it",
        kDescriptionColumn);
    text += "\nExamples:\n";
    // The examples are appended directly, since appendWrapped would drop their leading spaces and
    // could break a command across two lines.
    text += "  $ " + name + " --no-record\n";
    text += "  $ " + name + " --channel ircs://irc.example.org/#practice\n";
    text += "  $ " + name + " --channel irc://127.0.0.1:6667/#practice --nick " + player + "2\n";
    return text;
}

// The options of Qt's own that a QApplication reads, which the programs pass on.
struct QtOption {
    char const* name;
    // Decides how the parser reads what follows: with true the next argument is taken as the
    // value, with false it is left as a positional argument, which parseCommandLine refuses.
    bool hasValue;
};
constexpr QtOption kQtOptions[] = {{"platform", true}, {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true}, {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"style", true}, {"stylesheet", true}, {"display", true}, {"geometry", true}, {"reverse", false},
    {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false}};

bool isControl(char c)
{
    // Where char is signed, the bytes of a UTF-8 character are negative and would count as control
    // characters without the cast.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// Spaces and commas separate the channels and keys of a JOIN, and no control
// character belongs in a protocol line.
bool isJoinWord(std::string_view word)
{
    // The empty word is refused too, because an empty key in Options means that none was given.
    return !word.empty() &&
        std::none_of(word.begin(), word.end(), [](char c) { return c == ' ' || c == ',' || isControl(c); });
}

// Returns the first line of the file, or sets `error`.
std::optional<std::string> readPasswordFile(QString const& path, std::string& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot be read: " + file.errorString().toStdString();
        return {};
    }
    // One byte more than the limit is asked for, to tell a line that goes on from one that ends
    // there. A line of 4095 bytes and its line end passes; 4096 bytes without a line end, or 4097
    // of any kind, are refused. A shorter file needs no line end.
    QByteArray line = file.readLine(kPasswordFileLimit + 1);
    if (line.size() > kPasswordFileLimit || (line.size() == kPasswordFileLimit && !line.endsWith('\n'))) {
        error = "holds no line end in its first " + std::to_string(kPasswordFileLimit) + " bytes";
        return {};
    }
    // Takes off CR LF as well as LF, so "word\r\n" gives "word". An empty file or first line
    // yields an empty string rather than an error, and readPassword refuses that.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line.toStdString();
}

// A password travels in one protocol line, so it may hold no line end and no NUL.
bool isPasswordText(std::string_view password)
{
    return std::none_of(password.begin(), password.end(), [](char c) { return c == '\n' || c == '\r' || c == 0; });
}

// The options keep their defaults and qtArguments stays empty, so a caller has to look at
// exitStatus before using either.
CommandLine failure(ProgramInfo const& info, std::string const& what)
{
    CommandLine result;
    result.exitStatus = 2;
    result.message = std::string(info.name) + ": " + what + "\n";
    return result;
}

// The argument as the user wrote it for the option that the parser names without
// its dashes.
std::string writtenOption(std::vector<std::string> const& arguments, QString const& name)
{
    std::string const bare = name.toStdString();
    // Starts after the program's name and stops at "--", behind which the parser sees no options.
    for (std::size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
        std::string_view const argument = arguments[i];
        std::size_t const dashes = argument.starts_with("--") ? 2 : 1;
        std::string_view const named = argument.substr(dashes);
        // Compares only what stands before a '=', so for the name "foo" the argument "-foo=3" is
        // reported as "-foo", with the user's single dash and without the value.
        if (argument.starts_with('-') && named.substr(0, named.find('=')) == bare)
            return std::string(argument.substr(0, dashes)) + bare;
    }
    return "--" + bare;
}

} // namespace

std::string asClause(std::string sentence)
{
    // The cast is needed because tolower is undefined for negative values other than EOF.
    if (!sentence.empty())
        sentence[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(sentence[0])));
    // The full stop must go because parseCommandLine appends "; " and the hint about --help to the
    // clause.
    if (sentence.ends_with('.'))
        sentence.pop_back();
    return sentence;
}

std::string versionText(char const* program)
{
    // PRACTICE_VERSION has to be a macro for a string literal, as it is joined to its neighbours
    // at compile time.
    return std::string(program) +
        " (practice suite) " PRACTICE_VERSION "\n"
        "Copyright (C) 2026 The practice suite developers\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n";
}

namespace {

// The options every practice program takes, and Qt's own.
struct Parser {
    Parser()
    {
        // Qt's own options are single-dash words, such as -platform.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // The members are initialised before this body runs, so the options exist by now. Help and
        // version are added as ordinary options, which leaves their answer to parseCommandLine.
        parser.addOptions({help, version, noRecord, channel, key, nick, passwordFile, insecure, quietLines});
        for (QtOption const& option : kQtOptions)
            parser.addOption(QCommandLineOption(option.name, {}, option.hasValue ? "value" : QString()));
    }

    QCommandLineParser parser;
    QCommandLineOption const help = QCommandLineOption(QStringList{"h", "help"});
    QCommandLineOption const version = QCommandLineOption(QStringList{"v", "version"});
    QCommandLineOption const noRecord = QCommandLineOption("no-record");
    QCommandLineOption const channel = QCommandLineOption("channel", {}, "URL");
    QCommandLineOption const key = QCommandLineOption("key", {}, "KEY");
    QCommandLineOption const nick = QCommandLineOption("nick", {}, "NICK");
    QCommandLineOption const passwordFile = QCommandLineOption("password-file", {}, "FILE");
    QCommandLineOption const insecure = QCommandLineOption("insecure");
    QCommandLineOption const quietLines = QCommandLineOption("quiet-lines");
};

// What the channel's options say, into `options`; the fault that refuses them, if any.
std::optional<std::string> readChannel(Parser const& p, Options& options)
{
    QCommandLineParser const& parser = p.parser;
    if (parser.isSet(p.channel)) {
        irc::ParsedAddress parsed = irc::parseChannelUrl(parser.value(p.channel).toStdString());
        if (!parsed.address)
            return "--channel " + irc::quotedUrl(parser.value(p.channel).toStdString()) + ": " + parsed.error +
                "; a channel URL looks like ircs://irc.example.org/#practice";
        options.channel = std::move(parsed.address);
    } else {
        // Options that mean something only in a channel are refused without one, and the first one
        // set in this order is named. --no-record and --quiet-lines are not among them, as they
        // also apply to a drill in the window alone.
        for (QCommandLineOption const* option : {&p.key, &p.nick, &p.passwordFile, &p.insecure})
            if (parser.isSet(*option))
                return "--" + option->names()[0].toStdString() + " needs --channel";
    }
    // The channel can be dereferenced here: without --channel, a set --insecure has already
    // returned above. This relies on parseCommandLine having filled `options.insecure` before the
    // call.
    if (options.insecure && !options.channel->tls)
        return "--insecure is for ircs:// channels: a plain irc:// connection has no certificate";
    if (parser.isSet(p.key)) {
        options.key = parser.value(p.key).toStdString();
        if (!isJoinWord(options.key))
            return "--key must be a word without spaces, commas or control characters";
    }
    if (parser.isSet(p.nick)) {
        options.nick = parser.value(p.nick).toStdString();
        if (!irc::isPlainNick(options.nick))
            return "--nick '" + options.nick +
                "' is no nickname: it starts with a letter or one of []\\`_^{|} and holds only those, digits "
                "and '-'";
    }
    return std::nullopt;
}

// The channel's password, from its file or the environment, into `options`; the
// fault that refuses it, if any.
std::optional<std::string> readPassword(Parser const& p, Options& options)
{
    QCommandLineParser const& parser = p.parser;
    // The file goes before the environment, which is not even read when a file is named. The file
    // needs no check for a channel, since readChannel has refused it without one.
    if (parser.isSet(p.passwordFile)) {
        std::string error;
        std::optional<std::string> password = readPasswordFile(parser.value(p.passwordFile), error);
        if (!password)
            return "--password-file '" + parser.value(p.passwordFile).toStdString() + "' " + error;
        // The line end is already gone, so a carriage return found here stands inside the line.
        if (password->empty() || !isPasswordText(*password))
            return "--password-file '" + parser.value(p.passwordFile).toStdString() +
                "' holds no password on its first line, or one with a NUL or carriage return";
        options.password = irc::Secret(std::move(*password));
    } else if (char const* fromEnvironment = std::getenv(kPasswordVariable); options.channel && fromEnvironment) {
        // The variable counts only with a channel, so one left set does not disturb a drill
        // without it. Unlike an empty first line in the file, an empty variable is accepted and
        // amounts to no password.
        std::string password = fromEnvironment;
        if (!isPasswordText(password))
            return std::string("the password in ") + kPasswordVariable + " holds a line end";
        options.password = irc::Secret(std::move(password));
    }
    return std::nullopt;
}

// The program's name and the options of Qt's own given, for the QApplication.
std::vector<std::string> qtArgumentsOf(Parser const& p, std::string program)
{
    std::vector<std::string> qtArguments{std::move(program)};
    // Qt 6.8 warns of asking a flag for its values, so a flag is only asked whether
    // it is set.
    for (QtOption const& option : kQtOptions) {
        if (!option.hasValue) {
            if (p.parser.isSet(option.name))
                qtArguments.push_back(std::string("-") + option.name);
            continue;
        }
        // Rewrites each value as two arguments with a single dash, so "--style=fusion" becomes
        // "-style" and "fusion". Repeated values keep their order, but different options come in
        // the order of the table.
        for (QString const& value : p.parser.values(option.name)) {
            qtArguments.push_back(std::string("-") + option.name);
            qtArguments.push_back(value.toStdString());
        }
    }
    return qtArguments;
}

} // namespace

CommandLine parseCommandLine(ProgramInfo const& info, std::vector<std::string> const& arguments)
{
    Parser p;
    QCommandLineParser& parser = p.parser;
    QStringList list;
    for (std::string const& argument : arguments)
        list << QString::fromLocal8Bit(argument);
    std::string const program = info.name;
    std::string const seeHelp = "; '" + program + " --help' lists the options";
    // parse only reports a failure, where process would print the message and end the program
    // itself.
    if (!parser.parse(list)) {
        if (!parser.unknownOptionNames().isEmpty())
            return failure(
                info, "unknown option '" + writtenOption(arguments, parser.unknownOptionNames()[0]) + "'" + seeHelp);
        return failure(info, asClause(parser.errorText().toStdString()) + seeHelp);
    }
    if (!parser.positionalArguments().isEmpty())
        return failure(info, "unexpected argument '" + parser.positionalArguments()[0].toStdString() + "'" + seeHelp);
    // Help and version come after the syntax checks but before the values are judged: "--help
    // --key x" shows the help although --key lacks its channel, while an unknown option beside
    // --help still fails. Help wins over version when both are given.
    if (parser.isSet(p.help))
        return {.exitStatus = 0, .message = helpText(info)};
    if (parser.isSet(p.version))
        return {.exitStatus = 0, .message = versionText(info.name)};

    // Asked for a single value, the parser would silently give the last one, so a repeated option
    // is refused instead. Repeated flags do no harm and are let through.
    for (QCommandLineOption const* option : {&p.channel, &p.key, &p.nick, &p.passwordFile})
        if (parser.values(*option).size() > 1)
            return failure(info, "--" + option->names()[0].toStdString() + " is given more than once");
    CommandLine result;
    Options& options = result.options;
    options.record = !parser.isSet(p.noRecord);
    options.quietLines = parser.isSet(p.quietLines);
    options.insecure = parser.isSet(p.insecure);
    if (std::optional<std::string> const fault = readChannel(p, options))
        return failure(info, *fault);
    if (std::optional<std::string> const fault = readPassword(p, options))
        return failure(info, *fault);
    // A QApplication expects the program's name first, so the name from `info` stands in when the
    // argument list is empty.
    result.qtArguments = qtArgumentsOf(p, arguments.empty() ? program : arguments[0]);
    return result;
}

} // namespace shell::qt
