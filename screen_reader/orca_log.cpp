#include "orca_log.h"

#include <charconv>
#include <optional>

namespace screenreader {

namespace {

constexpr Micros kDay = 24LL * 3600 * 1'000'000;

// "HH:MM:SS" and a fraction of any precision up to microseconds.
std::optional<Micros> timeOfDay(std::string_view text)
{
    if (text.size() < 10 || text[2] != ':' || text[5] != ':' || text[8] != '.')
        return std::nullopt;
    auto const number = [&](std::size_t from, std::size_t count) -> std::optional<Micros> {
        Micros value = 0;
        auto const [end, error] = std::from_chars(text.data() + from, text.data() + from + count, value);
        if (error != std::errc() || end != text.data() + from + count)
            return std::nullopt;
        return value;
    };
    std::size_t digits = 0;
    while (9 + digits < text.size() && digits < 6 && text[9 + digits] >= '0' && text[9 + digits] <= '9')
        ++digits;
    auto const hours = number(0, 2);
    auto const minutes = number(3, 2);
    auto const seconds = number(6, 2);
    auto const fraction = number(9, digits);
    if (digits == 0 || !hours || !minutes || !seconds || !fraction)
        return std::nullopt;
    Micros micros = *fraction;
    for (std::size_t i = digits; i < 6; ++i)
        micros *= 10;
    return ((*hours * 60 + *minutes) * 60 + *seconds) * 1'000'000 + micros;
}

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
        std::size_t const dict = text.rfind("' {");
        if (std::size_t const tight = text.rfind("'{");
            tight != std::string_view::npos && (dict == std::string_view::npos || tight > dict))
            end = tight;
        else if (dict != std::string_view::npos)
            end = dict;
        spoken.push_back({*at, std::string(text.substr(0, end)), offset});
    });
    return spoken;
}

bool isSpokenLine(std::string_view spoken, std::string_view line)
{
    return spoken == line || (spoken.size() == line.size() + 1 && spoken.starts_with(line) && spoken.back() == '.');
}

std::vector<Focus> focusesIn(std::string_view log)
{
    constexpr std::string_view kFocus = "EVENT MANAGER: locusOfFocus: ";
    std::vector<Focus> focuses;
    forEachLine(log, [&](std::string_view line, std::size_t offset) {
        std::size_t const mark = line.find(kFocus);
        if (mark == std::string_view::npos)
            return;
        std::string_view object = line.substr(mark + kFocus.size());
        object = object.substr(0, object.find(" activeScript:"));
        focuses.push_back({std::string(object), offset});
    });
    return focuses;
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
        window.remove_prefix(std::min(window.find_first_not_of(' '), window.size()));
        windows.emplace_back(window);
    });
    return windows;
}

int interruptionsByLines(std::string_view log)
{
    constexpr std::string_view kBegin = "vvvvv PROCESS OBJECT EVENT object:state-changed:showing vvvvv";
    constexpr std::string_view kEnd = "^^^^^ PROCESS OBJECT EVENT object:state-changed:showing ^^^^^";
    int interruptions = 0;
    bool inside = false;
    forEachLine(log, [&](std::string_view line, std::size_t) {
        if (line.find(kBegin) != std::string_view::npos)
            inside = true;
        else if (line.find(kEnd) != std::string_view::npos)
            inside = false;
        else if (inside && line.find("Interrupting presentation") != std::string_view::npos)
            ++interruptions;
    });
    return interruptions;
}

Micros elapsed(Micros from, Micros to)
{
    Micros const difference = to - from;
    return difference < -kDay / 2 ? difference + kDay : difference;
}

} // namespace screenreader
