/*
 * Tells commands from chat and turns a command line into a verb with a checked argument.
 * readCommand tests the prefix, looks the word up in the verb table, and then applies the argument
 * rules of that verb. Chat comes out as nothing, a malformed command as a Reading with only an
 * error, and a good one as a Reading with only a Command. The table supplies both the words to
 * match and the text of the usage replies. Nothing is kept between calls.
 */
#include "command.h"

#include "text.h"

#include <array>

namespace host {

namespace {

// The words must be in lower case, since verbNamed folds only what was typed. In a usage text the
// first colon must end the syntax, because readCommand cuts its short reply there.
constexpr std::array<VerbText, 15> kVerbs{{
    {Verb::Help, "help", "!help [command]: the commands, or what one does"},
    {Verb::Drills, "drills", "!drills: the drills this host runs"},
    {Verb::Drill, "drill", "!drill NAME: the drill of this channel"},
    {Verb::Status, "status", "!status: the drill, its delay, the trainee and the queue"},
    {Verb::Train, "train", "!train: you train now, or next when someone does; 5 silent minutes end a turn"},
    {Verb::Done, "done", "!done: your turn ends and the next in the queue trains"},
    {Verb::Start, "start", "!start: the scripted player starts"},
    {Verb::Stop, "stop", "!stop: the scripted player stops"},
    {Verb::Reset, "reset", "!reset: the drill starts over"},
    {Verb::Delay, "delay",
        "!delay CAPTION, NUMBER or auto: the drill's pace, such as !delay 0.5 sec or !delay 2; auto follows the "
        "trainee"},
    {Verb::Time, "time", "!time on|off: time-stamped lines or not"},
    {Verb::Best, "best", "!best [NICK] [DRILL]: the personal bests, yours unless you name someone"},
    {Verb::Stats, "stats", "!stats [NICK]: the latest session against the ones before it"},
    {Verb::Top, "top", "!top [DRILL]: the channel's standings"},
    {Verb::Coach, "coach",
        "!coach [NICK] [DRILL]: your weakest spots and your pace, told to you alone; of someone else, their bests"},
}};

// ASCII alone, whatever the locale, so a prefix followed by an accented letter is chat.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A verb missing here has any argument refused before the switch in readCommand is reached, so a
// new verb that takes one must be added here too.
bool takesArgument(Verb verb)
{
    return verb == Verb::Help || verb == Verb::Drill || verb == Verb::Delay || verb == Verb::Time ||
        verb == Verb::Best || verb == Verb::Stats || verb == Verb::Top || verb == Verb::Coach;
}

// Whether `text` is at most `most` words of a nickname's characters: what a reply
// may name back, since nothing else a member typed is ever repeated.
bool isNicknameWords(std::string_view text, int most)
{
    // Runs of spaces and tabs separate words, so "ann  orbhunt" counts as 2. Empty text counts as
    // 0 and passes, which is what makes these arguments optional.
    int words = 0;
    bool inWord = false;
    for (char const c : text) {
        if (c == ' ' || c == '\t') {
            inWord = false;
            continue;
        }
        bool const allowed =
            isLetter(c) || (c >= '0' && c <= '9') || std::string_view("[]\\`_^{|}-").find(c) != std::string_view::npos;
        if (!allowed)
            return false;
        if (!inWord)
            ++words;
        inWord = true;
    }
    return words <= most;
}

Reading refusal(std::string error)
{
    return {.command = std::nullopt, .error = std::move(error)};
}

} // namespace

std::span<VerbText const> verbs()
{
    return kVerbs;
}

VerbText const* verbNamed(std::string_view word)
{
    // The sizes are compared first because std::equal reads as many characters of the table's word
    // as the typed word has.
    for (VerbText const& verb : kVerbs)
        if (word.size() == verb.word.size() &&
            std::equal(word.begin(), word.end(), verb.word.begin(), [](char a, char b) { return lower(a) == b; }))
            return &verb;
    return nullptr;
}

std::optional<Reading> readCommand(std::string_view line, char prefix)
{
    // A lone prefix, "!!" and "!5" are all left as chat, without an error reply.
    if (line.size() < 2 || line[0] != prefix || !isLetter(line[1]))
        return std::nullopt;
    line.remove_prefix(1);
    std::size_t const end = line.find_first_of(" \t");
    std::string_view const word = line.substr(0, end);
    // Without a separator `end` is npos, and substr would throw on it.
    std::string_view const argument =
        end == std::string_view::npos ? std::string_view() : core::trimmed(line.substr(end));
    VerbText const* const verb = verbNamed(word);
    // The reply never repeats what the member typed: it could be anything.
    if (!verb)
        return refusal("No such command; !help lists them.");
    // "!train: you train now..." becomes "Usage: !train".
    std::string const usage = "Usage: " + std::string(verb->usage.substr(0, verb->usage.find(':')));
    if (!takesArgument(verb->verb) && !argument.empty())
        return refusal(usage);
    if (argument.size() > kLongestArgument)
        return refusal(usage);
    Command command{.verb = verb->verb, .argument = std::string(argument)};
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and being
    // refused as control characters.
    for (char const c : command.argument)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return refusal(usage);
    switch (verb->verb) {
    case Verb::Drill:
    case Verb::Delay:
        if (command.argument.empty())
            return refusal(usage);
        break;
    // "ON" is stored as "on", so a caller can compare exactly. An empty argument matches neither
    // word and is refused.
    case Verb::Time: {
        std::string value;
        for (char c : command.argument)
            value += lower(c);
        if (value != "on" && value != "off")
            return refusal(usage);
        command.argument = value;
        break;
    }
    case Verb::Best:
    case Verb::Coach:
        if (!isNicknameWords(command.argument, 2))
            return refusal(usage);
        break;
    case Verb::Stats:
    case Verb::Top:
        if (!isNicknameWords(command.argument, 1))
            return refusal(usage);
        break;
    // The argument of !help passes without a check that it names a command; the remaining verbs
    // have an empty one by now.
    default:
        break;
    }
    return Reading{.command = std::move(command), .error = {}};
}

} // namespace host
