/*
 * Turns the numbers, times, faults and recording state of the practice record into the English
 * text that scorebook shows or prints. The functions keep no state between calls: the result
 * depends on the arguments and, for local times, on the time zone. Small formatters feed the
 * larger ones: the best's day is cut from the local time text, the help takes its program names
 * from the drill list, and the status line is put together from counts and notes. Missing values
 * become a dash or an empty string, so callers need no check of their own.
 */
#include "wording.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace scorebook {

using shell::AttemptKind;

std::string countText(std::int64_t count)
{
    std::string digits = std::to_string(count < 0 ? -count : count);
    // Commas go in from the right, so the positions still to come are not shifted by those already
    // placed: "1234567" gets one at 4, then at 1, giving "1,234,567". The index is signed because
    // it drops to zero or below at the end; "100" starts at 0 and gets no comma.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    // The sign joins only after the grouping. Counted as a digit, it would turn -100 into "-,100".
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
    // 100.0 makes the whole calculation floating point, so nothing is cut off before the rounding.
    // Halves round away from zero: 7 of 8 is 87.5 and shows as "88%".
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
    // The first ten characters of the local time text are its date, so this depends on
    // localTimeText putting "YYYY-MM-DD" first.
    return text + "  (" + localTimeText(best.value->wallMs).substr(0, 10) + ")";
}

std::string periodText(int periodMs)
{
    if (periodMs <= 0)
        return {};
    char text[32];
    if (periodMs % 1000 == 0)
        std::snprintf(text, sizeof text, "%d s", periodMs / 1000);
    else
        std::snprintf(text, sizeof text, "%g s", periodMs / 1000.0);
    return text;
}

std::string kindsCaption(AttemptKind kind, shell::DrillList drills)
{
    shell::KindDescription const* const description = shell::kindIn(drills, kind);
    return description ? std::string(description->plural) : "";
}

std::string kindCaption(AttemptKind kind, shell::DrillList drills)
{
    shell::KindDescription const* const description = shell::kindIn(drills, kind);
    return description ? std::string(description->singular) : "";
}

std::string detailOf(shell::Attempt const& attempt, shell::DrillList drills)
{
    shell::KindDescription const* const description = shell::kindIn(drills, attempt.kind);
    // Two things may be absent here: a description for the kind, and a detail function within the
    // description. Either way the detail is empty.
    return description && description->detail ? description->detail(attempt) : "";
}

std::string drillCaption(shell::DrillDescription const& drill)
{
    return std::string(drill.program) + " (" + std::string(drill.position) + ")";
}

std::string programsText(shell::DrillList drills, std::string_view last)
{
    std::string text;
    for (std::size_t i = 0; i < drills.size(); ++i) {
        if (i > 0)
            text += i + 1 == drills.size() ? " " + std::string(last) + " " : ", ";
        text += drills[i]->program;
    }
    return text;
}

std::string programsList(shell::DrillList drills)
{
    std::string text;
    for (shell::DrillDescription const* drill : drills)
        text += (text.empty() ? "" : ", ") + std::string(drill->program);
    return text;
}

namespace {

// `text` in lines of at most 81 columns, as the help has always had, each line after
// the first indented by `indent`, the first starting at `indent` too.
std::string wrapped(std::string_view text, std::size_t indent)
{
    std::size_t constexpr kWidth = 81;
    std::string out;
    std::size_t column = indent;
    bool lineStart = true;
    while (!text.empty()) {
        std::size_t const end = text.find(' ');
        std::string_view const word = text.substr(0, end);
        // The last word has no space after it; the rest must then become empty, or the loop would
        // not end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The 1 is the space that would go before the word. At column 75 a word of 5 letters ends
        // at 81 and stays; one of 6 moves to the next line. Words are not split, so one longer
        // than the line runs past the limit.
        if (!lineStart && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStart = false;
    }
    return out;
}

} // namespace

std::string helpText(shell::DrillList drills)
{
    // The width of this string is also the indent of the wrapped description, so a change to it
    // moves the continuation lines too. The --record lines below are aligned to the same column by
    // hand.
    std::string const options = "      --csv [DRILL]  ";
    return "Usage: scorebook [OPTION]... [--csv [DRILL]]\n"
           "The practice record of the practice suite: progress in every drill.\n"
           "\n" +
        wrapped("Shows every attempt that " + programsText(drills) + (drills.size() == 1 ? " has" : " have") +
                " recorded: a chart of the median reaction time and the success rate per day, personal "
                "bests, the latest session beside the usual, and the latest attempts, which follow a drill while "
                "it runs. File > Export writes the record as CSV; Record > Clear the record forgets it after "
                "asking; Record > Record attempts turns recording off in every drill.",
            0) +
        "\n"
        "\n"
        "Options:\n" +
        options +
        wrapped(
            "write the record, or one drill's (" + programsText(drills, "or") + "), as CSV to standard output and exit",
            options.size()) +
        "\n"
        "      --record FILE  show, or write as CSV, the record in FILE, such as a host's;\n"
        "                     FILE is only read, never made or changed\n"
        "      --record postgresql://USER@HOST:PORT/DATABASE\n"
        "                     the same of the record that hosts share in PostgreSQL, its\n"
        "                     password from the file PGPASSFILE names or ~/.pgpass\n"
        "  -h, --help         show this help and exit\n"
        "  -v, --version      show the version and exit\n"
        "\n"
        "Files:\n"
        "  $XDG_DATA_HOME/practice-suite/record.sqlite3 (~/.local/share/... when unset)\n"
        "      the practice record that every drill writes\n"
        "\n"
        "Exit status:\n"
        "  0 on success, 1 when the record cannot be read, is no practice record or the\n"
        "  CSV is not written in full, 2 for a wrong option, or no display to open the\n"
        "  window on.\n";
}

std::string localTimeText(std::int64_t wallMs)
{
    // Division rounds towards zero, which would put times before 1970 a second late. Taking off
    // 999 first rounds them down: -1 ms becomes second -1, and -1000 ms stays at -1.
    auto const seconds = static_cast<std::time_t>(wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string unshownText(record::StoreError const& error, Shown shown)
{
    std::string text = error.what();
    if (shown == Shown::Own && error.fault() == record::Fault::Damaged)
        text += "; the next drill that records keeps it aside and begins a new record";
    return text;
}

bool isNoRecordYet(record::StoreError const& error, Shown shown)
{
    // The fault counts as an empty start only for the user's own record; a named record that is
    // missing or empty remains an error.
    return shown == Shown::Own && (error.fault() == record::Fault::Missing || error.fault() == record::Fault::Empty);
}

namespace {

std::string noteText(record::OffNote const& note, std::string (*localTime)(std::int64_t))
{
    using State = record::OffNote::State;
    std::string const& program = note.program;
    std::string const when = localTime(note.wallMs);
    switch (note.state) {
    case State::Paused:
        // A program killed while paused left its note behind, and its attempts with it.
        if (note.writerEnded)
            return "Recording was paused in " + program + " since " + when + " because " + note.why + ", and " +
                program + " has ended since without writing the attempts that waited.";
        return "Recording is paused in " + program + " since " + when + " because " + note.why +
            "; its attempts wait until the record can be written.";
    case State::Ended: {
        std::string text = "Recording ended in " + program + " at " + when + " because " + note.why;
        if (note.waiting > 0)
            text += "; " + countText(static_cast<std::int64_t>(note.waiting)) +
                (note.waiting == 1 ? " attempt waits" : " attempts wait") + " in \"" + note.waitingIn.string() +
                "\" until the next program that records there writes " + (note.waiting == 1 ? "it" : "them") + " in";
        return text + ".";
    }
    // Off leaves the switch for the two sentences below, which differ only in whether the program
    // that wrote the note has ended.
    case State::Off:
        break;
    }
    if (note.writerEnded)
        return "Recording was off in " + program + " from " + when + " because " + note.why + ".";
    return "Recording is off in " + program + " since " + when + " because " + note.why + ".";
}

} // namespace

std::string statusText(RecordState const& state, std::string (*localTime)(std::int64_t))
{
    using State = record::OffNote::State;
    // The drills refuse another program's file and a newer version's record: for the
    // user's own record, that is why recording is off.
    bool const drillsRefuse =
        state.openFault && (*state.openFault == record::Fault::Foreign || *state.openFault == record::Fault::Newer);
    // A newer version's record shows the difference: if named, it "cannot be shown"; if the user's
    // own, it falls through to the reasons why recording is off, and its open error is used only
    // when no earlier reason applies.
    bool const unshown = state.openError && (state.shown == Shown::Named || !drillsRefuse);
    std::string text;
    // The first match wins, so the order is the priority. A paused or ended note comes before
    // cannotWrite, while a plain off note comes after it.
    if (unshown)
        text = "The record cannot be shown: " + *state.openError + ".";
    else if (!state.settingOn)
        text = "Recording is off: you turned it off (Record menu).";
    else if (state.offNote && state.offNote->state != State::Off)
        text = noteText(*state.offNote, localTime);
    else if (state.cannotWrite)
        text = "Recording is off because " + *state.cannotWrite + ".";
    else if (state.offNote)
        text = noteText(*state.offNote, localTime);
    else if (state.openError)
        text = "Recording is off because " + *state.openError + ".";
    else
        text = "Recording is on.";
    // Without an opened record there is no count to report, so the sentence is left out instead of
    // claiming 0 attempts.
    if (!state.openError) {
        std::int64_t const n = state.attempts;
        text += " " + countText(n) + (n == 1 ? " attempt" : " attempts") + " in the record.";
    }
    if (state.incomplete && !state.incomplete->empty()) {
        std::string incomplete = *state.incomplete;
        // The reason arrives as a clause and becomes a sentence of its own here. The cast to
        // unsigned char is needed because toupper is undefined for negative values, which a
        // non-ASCII byte can have where char is signed.
        incomplete[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(incomplete[0])));
        text += " " + incomplete + ".";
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

std::string placeText(record::Place const& place)
{
    // An empty channel decides the wording alone; a network given with it is not shown.
    if (place.channel.empty())
        return "In a window, no channel";
    return place.network.empty() ? place.channel : place.channel + " on " + place.network;
}

std::string placeChoiceName(std::optional<record::Place> const& place)
{
    if (!place)
        return "All channels";
    // No place at all means no filter, whereas a place with an empty channel is a choice of its
    // own, and "Channel" before its text would contradict it.
    return place->channel.empty() ? placeText(*place) : "Channel " + placeText(*place);
}

std::string traineeChoiceName(std::optional<std::string> const& trainee)
{
    return trainee ? "Trainee " + *trainee : "All trainees";
}

} // namespace scorebook
