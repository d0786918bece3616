#include "wording.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace scorebook {

using shell::AttemptKind;

std::string countText(std::int64_t count)
{
    std::string digits = std::to_string(count < 0 ? -count : count);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return (count < 0 ? "-" : "") + digits;
}

std::string millisecondsText(std::optional<double> ms)
{
    if (!ms)
        return "-";
    char text[32];
    if (*ms == std::floor(*ms))
        std::snprintf(text, sizeof text, "%.0f ms", *ms);
    else
        std::snprintf(text, sizeof text, "%.1f ms", *ms);
    return text;
}

std::string rateText(int successes, int attempts)
{
    if (attempts <= 0)
        return "-";
    return std::to_string(static_cast<int>(std::lround(100.0 * successes / attempts))) + "%";
}

std::string perSessionText(std::optional<double> count)
{
    if (!count)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, *count == std::floor(*count) ? "%.0f a session" : "%.1f a session", *count);
    return text;
}

std::string bestText(record::Best const& best)
{
    if (!best.value)
        return "-";
    std::string text = std::to_string(best.value->value);
    if (!best.kind.unit.empty())
        text += " " + std::string(best.kind.unit);
    return text + "  (" + localTimeText(best.value->wallMs).substr(0, 10) + ")";
}

std::string periodText(int periodMs)
{
    char text[32];
    if (periodMs % 1000 == 0)
        std::snprintf(text, sizeof text, "%d s", periodMs / 1000);
    else
        std::snprintf(text, sizeof text, "%g s", periodMs / 1000.0);
    return text;
}

std::string kindsCaption(AttemptKind kind)
{
    switch (kind) {
    case AttemptKind::Follow:
        return "Follows";
    case AttemptKind::Catch:
        return "Catches";
    case AttemptKind::Hit:
        return "Hits";
    case AttemptKind::Attack:
        return "Attacks";
    case AttemptKind::Save:
        return "Plays";
    }
    return {};
}

std::string kindCaption(AttemptKind kind)
{
    switch (kind) {
    case AttemptKind::Follow:
        return "Follow";
    case AttemptKind::Catch:
        return "Catch";
    case AttemptKind::Hit:
        return "Hit";
    case AttemptKind::Attack:
        return "Attack";
    case AttemptKind::Save:
        return "Play";
    }
    return {};
}

std::string detailOf(shell::Attempt const& attempt)
{
    switch (attempt.kind) {
    case AttemptKind::Follow:
        return attempt.move;
    case AttemptKind::Catch:
        return attempt.streak ? "streak " + std::to_string(*attempt.streak) : "";
    case AttemptKind::Hit:
        if (!attempt.secondMs)
            return "";
        if (*attempt.secondMs >= 0)
            return std::to_string(*attempt.secondMs) + " ms before the dodge";
        return std::to_string(-*attempt.secondMs) + " ms after the dodge";
    case AttemptKind::Attack:
        return "";
    case AttemptKind::Save: {
        std::string detail;
        if (attempt.secondMs)
            detail = "block " + std::to_string(*attempt.secondMs) + " ms";
        if (attempt.namedGoal)
            detail += std::string(detail.empty() ? "" : ", ") +
                (*attempt.namedGoal ? "named the goal" : "named another goal");
        return detail;
    }
    }
    return {};
}

std::string drillCaption(record::DrillInfo const& drill)
{
    return std::string(drill.program) + " (" + std::string(drill.position) + ")";
}

std::string localTimeText(std::int64_t wallMs)
{
    auto const seconds = static_cast<std::time_t>(wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string statusText(RecordState const& state, std::string (*localTime)(std::int64_t))
{
    std::string text;
    if (!state.settingOn)
        text = "Recording is off: you turned it off (Record menu).";
    else if (state.offNote)
        text = "Recording is off in " + state.offNote->program + " since " + localTime(state.offNote->wallMs) +
            " because " + state.offNote->why + ".";
    else if (state.openError)
        text = "Recording is off because " + *state.openError + ".";
    else
        text = "Recording is on.";
    if (!state.openError) {
        std::int64_t const n = state.attempts;
        text += " " + countText(n) + (n == 1 ? " attempt" : " attempts") + " in the record.";
    }
    if (!state.keptAside.empty()) {
        text +=
            state.keptAside.size() == 1 ? " A damaged record is kept aside as " : " Damaged records are kept aside as ";
        for (std::size_t i = 0; i < state.keptAside.size(); ++i)
            text += (i ? ", " : "") + state.keptAside[i];
        text += ".";
    }
    return text;
}

} // namespace scorebook
