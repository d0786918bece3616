/*
 * Turns Orca's debug output and a program's trace, both plain text, into lists of times, texts and
 * objects that a test can compare. One walker cuts the text into lines and hands each over with
 * its offset; a line that lacks what a reader looks for is skipped, not reported as an error.
 * Objects written in either of Orca's notations go through one conversion, so that callers compare
 * a single form. Nothing is kept between calls: offsets count from the start of the text passed
 * in, so a caller that passes only a tail must add where the tail began.
 */
#include "orca_log.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace screenreader {

namespace {

constexpr Micros kDay = 24LL * 3600 * 1'000'000;

// "HH:MM:SS" and a fraction of any precision up to microseconds.
std::optional<Micros> timeOfDay(std::string_view text)
{
    // The length is checked first, as the fixed positions are read without further checks; ten
    // characters leave room for one after the dot.
    if (text.size() < 10 || text[2] != ':' || text[5] != ':' || text[8] != '.')
        return std::nullopt;
    auto const number = [&](std::size_t from, std::size_t count) -> std::optional<Micros> {
        Micros value = 0;
        auto const [end, error] = std::from_chars(text.data() + from, text.data() + from + count, value);
        // The number must fill its whole field: "1a" would otherwise pass as 1.
        if (error != std::errc() || end != text.data() + from + count)
            return std::nullopt;
        return value;
    };
    std::size_t digits = 0;
    // Digits past the sixth are left unread, and so is whatever follows the fraction.
    while (9 + digits < text.size() && digits < 6 && text[9 + digits] >= '0' && text[9 + digits] <= '9')
        ++digits;
    auto const hours = number(0, 2);
    auto const minutes = number(3, 2);
    auto const seconds = number(6, 2);
    auto const fraction = number(9, digits);
    if (digits == 0 || !hours || !minutes || !seconds || !fraction)
        return std::nullopt;
    Micros micros = *fraction;
    // Scales the fraction to microseconds: "123" has three digits, so 123 is multiplied by ten
    // three times and gives 123000.
    for (std::size_t i = digits; i < 6; ++i)
        micros *= 10;
    return ((*hours * 60 + *minutes) * 60 + *seconds) * 1'000'000 + micros;
}

// Passes each line without its newline, with the offset of its first character. A last line that
// has no newline yet is passed too, so a caller reading a log as it grows may see half a line; a
// newline at the very end adds no empty line.
template <class Each> void forEachLine(std::string_view text, Each&& each)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t end = text.find('\n', offset);
        if (end == std::string_view::npos)
            end = text.size();
        each(text.substr(offset, end - offset), offset);
        offset = end + 1;
    }
}

// Where a change of the locus of focus went, from "[a] to [b]" or, when the object it
// was on has gone, "None to [b]".
std::optional<std::string_view> movedTo(std::string_view change)
{
    // Eight characters are dropped, not nine, so that the result keeps its opening bracket, which
    // objectNamed() needs.
    if (change.starts_with("None to ["))
        return change.substr(8);
    // The last separator counts, so one inside the name of the object left behind does no harm. A
    // move to "None" has no such separator and yields nothing.
    std::size_t const to = change.rfind("] to [");
    if (to == std::string_view::npos)
        return std::nullopt;
    return change.substr(to + 5);
}

} // namespace

std::vector<Posted> postedLines(std::string_view trace)
{
    constexpr std::string_view kCategory = "practice.lines: ";
    constexpr std::string_view kPosted = " posted: ";
    std::vector<Posted> posted;
    forEachLine(trace, [&](std::string_view line, std::size_t) {
        if (!line.starts_with(kCategory))
            return;
        line.remove_prefix(kCategory.size());
        std::size_t const mark = line.find(kPosted);
        // Without the mark this reads the whole line, which is harmless: the test below drops the
        // line whatever the time gave.
        std::optional<Micros> const at = timeOfDay(line.substr(0, mark));
        if (mark == std::string_view::npos || !at)
            return;
        posted.push_back({*at, std::string(line.substr(mark + kPosted.size()))});
    });
    return posted;
}

std::vector<Spoken> spokenIn(std::string_view log)
{
    constexpr std::string_view kSpeech = " - SPEECH OUTPUT: '";
    std::vector<Spoken> spoken;
    forEachLine(log, [&](std::string_view line, std::size_t offset) {
        std::size_t const mark = line.find(kSpeech);
        std::optional<Micros> const at = timeOfDay(line.substr(0, mark));
        if (mark == std::string_view::npos || !at)
            return;
        std::string_view text = line.substr(mark + kSpeech.size());
        // The voice follows the closing quote, written as a dict.
        std::size_t end = text.rfind('\'');
        // The dict holds quotes of its own, so the last quote of the line would fall inside it.
        // The quote just before the last brace is sought instead, with or without a space: "it's
        // up' {'rate': 50}" gives "it's up". Without a dict the last quote stands, which keeps
        // apostrophes in the text.
        std::size_t const dict = text.rfind("' {");
        if (std::size_t const tight = text.rfind("'{");
            tight != std::string_view::npos && (dict == std::string_view::npos || tight > dict))
            end = tight;
        else if (dict != std::string_view::npos)
            end = dict;
        // The offset is that of the line's start, not of the speech within it; announcedIn()
        // relies on this to match lines.
        spoken.push_back({*at, std::string(text.substr(0, end)), offset});
    });
    return spoken;
}

bool isSpokenLine(std::string_view spoken, std::string_view line)
{
    // One full stop more is accepted whatever the line ends in; two are not.
    return spoken == line || (spoken.size() == line.size() + 1 && spoken.starts_with(line) && spoken.back() == '.');
}

std::string objectNamed(std::string_view orcaName)
{
    constexpr std::string_view kNameMark = ": '";
    std::size_t const mark = orcaName.find(kNameMark);
    // What is not in the newer notation, such as "[text | Input line]" or "None", comes back
    // unchanged.
    if (!orcaName.starts_with('[') || !orcaName.ends_with("']") || mark == std::string_view::npos)
        return std::string(orcaName);
    std::string_view role = orcaName.substr(1, mark - 1);
    // The one role of these programs that the newer AT-SPI names otherwise.
    if (role == "button")
        role = "push button";
    // The length leaves out the closing quote and bracket: "[text: 'Input line']" has 20
    // characters and its mark at 5, so 20 - 2 - 5 - 3 = 10, the length of "Input line".
    std::string_view const name =
        orcaName.substr(mark + kNameMark.size(), orcaName.size() - 2 - mark - kNameMark.size());
    return "[" + std::string(role) + " | " + std::string(name) + "]";
}

std::vector<Focus> focusesIn(std::string_view log)
{
    // Orca 43 after each event, up to the script it names next.
    constexpr std::string_view kStood = "EVENT MANAGER: locusOfFocus: ";
    constexpr std::string_view kStoodEnd = " activeScript:";
    // Orca 48 as it moves: "... from [filler: 'Orbhunt'] to [text: 'Input line']. Notify: True".
    constexpr std::string_view kMoved = "FOCUS MANAGER: Changing locus of focus from ";
    constexpr std::string_view kMovedEnd = ". Notify: ";
    std::vector<Focus> focuses;
    forEachLine(log, [&](std::string_view line, std::size_t offset) {
        if (std::size_t const mark = line.find(kStood); mark != std::string_view::npos) {
            std::string_view object = line.substr(mark + kStood.size());
            focuses.push_back({objectNamed(object.substr(0, object.find(kStoodEnd))), offset});
            return;
        }
        std::size_t const mark = line.find(kMoved);
        std::size_t const end = line.rfind(kMovedEnd);
        // An end before the mark would make the unsigned length below wrap round.
        if (mark == std::string_view::npos || end == std::string_view::npos || end < mark)
            return;
        if (std::optional<std::string_view> const to =
                movedTo(line.substr(mark + kMoved.size(), end - mark - kMoved.size())))
            focuses.push_back({objectNamed(*to), offset});
    });
    return focuses;
}

std::vector<Focus> focusMovesIn(std::string_view log)
{
    // Orca 43 "ORCA: Changing locusOfFocus from [a] to [b]. Notify: True", Orca 48
    // "FOCUS MANAGER: Changing locus of focus from ...".
    constexpr std::string_view kMoves[] = {
        "ORCA: Changing locusOfFocus from ", "FOCUS MANAGER: Changing locus of focus from "};
    constexpr std::string_view kMovedEnd = ". Notify: ";
    std::vector<Focus> moves;
    forEachLine(log, [&](std::string_view line, std::size_t offset) {
        for (std::string_view const moved : kMoves) {
            std::size_t const mark = line.find(moved);
            std::size_t const end = line.rfind(kMovedEnd);
            // Goes on to the other wording instead of leaving the line.
            if (mark == std::string_view::npos || end == std::string_view::npos || end < mark)
                continue;
            if (std::optional<std::string_view> const to =
                    movedTo(line.substr(mark + moved.size(), end - mark - moved.size())))
                moves.push_back({objectNamed(*to), offset});
        }
    });
    return moves;
}

std::vector<std::string> keyWindowsIn(std::string_view log)
{
    constexpr std::string_view kWindow = " - WINDOW:";
    std::vector<std::string> windows;
    forEachLine(log, [&](std::string_view line, std::size_t) {
        std::size_t const mark = line.find(kWindow);
        if (mark == std::string_view::npos)
            return;
        std::string_view window = line.substr(mark + kWindow.size());
        // For a window of nothing but spaces the search gives npos, and removing more than the
        // view holds is undefined; the smaller number empties it instead.
        window.remove_prefix(std::min(window.find_first_not_of(' '), window.size()));
        windows.push_back(objectNamed(window));
    });
    return windows;
}

// Calls `each` with every line of the log and whether it stands inside Orca's
// presenting of a new line: a notification coming into view (Orca 43) or an
// announcement (Orca 48).
template <class Each> void forEachInLineEvents(std::string_view log, Each&& each)
{
    // Orca 43 opens an event "vvvvv PROCESS OBJECT EVENT object:state-changed:showing vvvvv",
    // Orca 48 "vvvvv START PRIORITY-4 OBJECT EVENT OBJECT:ANNOUNCEMENT (queue size: 0) vvvvv";
    // each closes it with carets.
    auto const isLineEvent = [](std::string_view line) {
        return line.find("OBJECT EVENT object:state-changed:showing ") != std::string_view::npos ||
            line.find("OBJECT EVENT OBJECT:ANNOUNCEMENT ") != std::string_view::npos;
    };
    // A log that begins in the middle of an event counts as outside until the next opening line.
    // Each opening line sets the state afresh, so events are not nested, and the opening and
    // closing lines themselves are not passed on.
    bool inside = false;
    forEachLine(log, [&](std::string_view line, std::size_t offset) {
        if (line.starts_with("vvvvv "))
            inside = isLineEvent(line);
        else if (line.starts_with("^^^^^ "))
            inside = false;
        else
            each(line, offset, inside);
    });
}

int interruptionsByLines(std::string_view log)
{
    int interruptions = 0;
    forEachInLineEvents(log, [&](std::string_view line, std::size_t, bool inside) {
        if (inside && line.find("Interrupting presentation") != std::string_view::npos)
            ++interruptions;
    });
    return interruptions;
}

std::vector<Spoken> announcedIn(std::string_view log)
{
    std::vector<std::size_t> inside;
    forEachInLineEvents(log, [&](std::string_view, std::size_t offset, bool in) {
        if (in)
            inside.push_back(offset);
    });
    std::vector<Spoken> announced;
    // The binary search needs ascending offsets, which the walk in line order gives. Both passes
    // must read the same text, or the offsets would not meet.
    for (Spoken const& spoken : spokenIn(log))
        if (std::binary_search(inside.begin(), inside.end(), spoken.offset))
            announced.push_back(spoken);
    return announced;
}

Micros elapsed(Micros from, Micros to)
{
    Micros const difference = to - from;
    // Only a step back of more than half a day counts as midnight passed: from 23:59:59 to
    // 00:00:01 is -86398 s, plus 86400 s makes 2 s. A small negative difference stays negative, so
    // a caller can tell that `to` came first.
    return difference < -kDay / 2 ? difference + kDay : difference;
}

} // namespace screenreader
