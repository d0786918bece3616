/*
 * Checks that drill tests run around a window's handlers and timers; each returns a text that
 * describes the fault, or an empty one. For a key press, begin comes before the handler, posted
 * for each line it adds, and end after it.
 */
#include "testing/drill_harness.h"

#include "chat_line.h"

#include <chrono>

namespace shell::testing {

void Entry::begin(int code, TextBox const& input, PracticeWindow const& window, CheckBox const* timeOption)
{
    submitting_ = code == kEnterKey;
    if (!submitting_)
        return;
    // Copied before the handler runs, because the handler is expected to empty the input line.
    entered_ = input.text();
    echo_ = timeOption && timeOption->checked()
        ? stampedChatLine(window.application().timeOfDay().text(), window.nickname(), entered_)
        : chatLine(window.nickname(), entered_);
}

std::string Entry::posted(std::string const& line, int added) const
{
    if (!submitting_)
        return "a key press posted \"" + line + "\"";
    return added == 1 && line == echo_ ? "" : "\"" + line + "\" posted for the entered \"" + entered_ + "\"";
}

std::string Entry::end(TextBox const& input, int added) const
{
    if (!submitting_)
        return {};
    // Catches an Enter that posted nothing, for which posted was never called.
    if (added != 1)
        return "\"" + entered_ + "\" was echoed " + std::to_string(added) + " times";
    if (!input.text().empty())
        return "the input line holds \"" + input.text() + "\" after its Enter";
    return {};
}

std::string countdownFault(Timer const& timer, Clock const& clock, std::string const& what)
{
    if (!timer.enabled())
        return {};
    auto const due = timer.due();
    auto const period = std::chrono::milliseconds(timer.interval());
    auto const now = clock.now();
    // With a period of 1000 ms at time 5000, a due time from 5001 to 6000 holds; 5000 or 6001 is a
    // fault.
    if (!due || *due <= now || *due - now > period)
        return what + " runs without a countdown within its period";
    return {};
}

std::string delayOptionsFault(
    std::vector<std::pair<OptionButton const*, int>> const& options, std::vector<Timer const*> const& timers)
{
    int selected = 0;
    for (auto const& [option, period] : options) {
        if (!option->value())
            continue;
        ++selected;
        // Every timer must have the selected option's period. A mismatch is reported before the
        // number of selected options is judged.
        for (Timer const* timer : timers)
            if (timer->interval() != period)
                return "\"" + option->caption() + "\" gives " + timer->name() + " a period of " +
                    std::to_string(timer->interval());
    }
    if (selected != 1)
        return std::to_string(selected) + " delay options are selected";
    return {};
}

} // namespace shell::testing
