/*
 * Turns a received line into a Message and builds lines to send. parse() peels the line from the
 * front, first tags, then source, command and parameters, checking the two length limits on the
 * way; commandOf() then sorts the upper-case command into a kind. formatLine() goes the other way,
 * filtering each part as it is appended and cutting the result before the line end is added. The
 * functions share no changing state.
 */
#include "message.h"

#include "irc_text.h"
#include "numerics.h"

#include <utility>

namespace irc {

namespace {

// Undoes tag escapes in one pass: "a\:b\s" becomes "a;b ". A backslash at the very end is dropped,
// and one before any other character, itself included, yields just that character.
std::string unescapeTagValue(std::string_view value)
{
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            result += value[i];
            continue;
        }
        if (++i == value.size())
            break;
        switch (value[i]) {
        case ':':
            result += ';';
            break;
        case 's':
            result += ' ';
            break;
        case 'r':
            result += '\r';
            break;
        case 'n':
            result += '\n';
            break;
        default:
            result += value[i];
        }
    }
    return result;
}

void parseTags(std::string_view tags, std::vector<Tag>& into)
{
    while (!tags.empty()) {
        std::size_t const end = tags.find(';');
        // Splitting comes before unescaping, since a semicolon inside a value arrives as "\:". In
        // "a=1;;b" the empty piece is skipped and "b" gets an empty value; "k=x=y" splits at the
        // first "=" and keeps "x=y". Repeated keys are all kept, in order.
        std::string_view const tag = tags.substr(0, end);
        tags.remove_prefix(end == std::string_view::npos ? tags.size() : end + 1);
        if (tag.empty())
            continue;
        std::size_t const equals = tag.find('=');
        Tag parsed{std::string(tag.substr(0, equals))};
        if (equals != std::string_view::npos)
            parsed.value = unescapeTagValue(tag.substr(equals + 1));
        into.push_back(std::move(parsed));
    }
}

// The next space-separated word of `rest`, taken from it; runs of spaces count as one.
std::string_view takeWord(std::string_view& rest)
{
    std::size_t const end = rest.find(' ');
    std::string_view const word = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    return word;
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

} // namespace

std::string const& Message::param(std::size_t index) const
{
    // One static empty string serves every missing index, so the returned reference does not
    // dangle.
    static std::string const none;
    return index < params.size() ? params[index] : none;
}

std::optional<Message> parse(std::string_view line)
{
    Message message;
    std::string_view rest = line;
    if (!rest.empty() && rest.front() == '@') {
        std::size_t const end = rest.find(' ');
        // end + 1 counts from the "@" through the space, as kMaxTagBytes does.
        if (end == std::string_view::npos || end + 1 > kMaxTagBytes)
            return std::nullopt;
        parseTags(rest.substr(1, end - 1), message.tags);
        rest.remove_prefix(end);
    }
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    // The line comes without its CR LF, so 2 is added: at most 510 bytes may remain once the tags
    // are gone.
    if (rest.size() + 2 > kMaxLineBytes)
        return std::nullopt;
    if (!rest.empty() && rest.front() == ':') {
        rest.remove_prefix(1);
        message.source = std::string(takeWord(rest));
    }
    std::string_view const command = takeWord(rest);
    if (command.empty())
        return std::nullopt;
    message.command.reserve(command.size());
    // Only ASCII letters are changed, whatever the locale.
    for (char c : command)
        message.command += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    while (!rest.empty()) {
        // A ":" at the start of a parameter takes all that is left, spaces included: "#c :hi
        // there" gives "#c" and "hi there", and a bare ":" gives an empty parameter.
        if (rest.front() == ':') {
            message.params.emplace_back(rest.substr(1));
            break;
        }
        message.params.emplace_back(takeWord(rest));
    }
    return message;
}

Command commandOf(std::string_view command)
{
    static constexpr std::pair<std::string_view, Command> kNamed[] = {{"ACCOUNT", Command::Account},
        {"AUTHENTICATE", Command::Authenticate}, {"CAP", Command::Cap}, {"ERROR", Command::Error},
        {"INVITE", Command::Invite}, {"JOIN", Command::Join}, {"KICK", Command::Kick}, {"MODE", Command::Mode},
        {"NICK", Command::Nick}, {"PART", Command::Part}, {"PING", Command::Ping}, {"PRIVMSG", Command::Privmsg},
        {"QUIT", Command::Quit}};
    // "000" gives 0 here and so ends as Other, not Numeric.
    if (numericOf(command) != 0)
        return Command::Numeric;
    for (auto const& [name, kind] : kNamed)
        if (name == command)
            return kind;
    return Command::Other;
}

std::string_view nickOf(std::string_view source)
{
    // Without "!" or "@" the whole source is returned. The view points into `source` and lives no
    // longer than it.
    return source.substr(0, source.find_first_of("!@"));
}

std::string formatLine(std::string_view command, std::vector<std::string_view> const& params)
{
    std::string line;
    // Only the last parameter may hold spaces or begin with ":".
    auto append = [&](std::string_view part, bool last) {
        for (char c : part) {
            // Judged by what was written, not by the input, so "::x" as a middle parameter loses
            // both colons.
            bool const begins = line.empty() || line.back() == ' ';
            if (!isLineBreak(c) && (last || (c != ' ' && !(c == ':' && begins))))
                line += c;
        }
    };
    append(command, false);
    for (std::size_t i = 0; i < params.size(); ++i) {
        line += ' ';
        bool const last = i + 1 == params.size();
        std::string_view const param = params[i];
        if (last && (param.empty() || param.front() == ':' || param.find(' ') != std::string_view::npos))
            line += ':';
        append(param, last);
    }
    // Cut to 510 bytes first, so that the CR LF still fits and is not itself cut off.
    line = std::string(utf8Prefix(line, kMaxLineBytes - 2));
    line += "\r\n";
    return line;
}

} // namespace irc
