/*
 * Checks a drill's handlers while random events drive its window, and reports each fault as text,
 * with an empty text for none. A Referee wraps handlers so that it notes the source and resets the
 * line count before each one runs. Every line that enters the transcript then goes through
 * appended(), either to the Entry that expects an echo or to the drill's own judge. delayFault
 * stands apart and inspects timers and delay options as they are at the moment of the call.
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
    // The text and its echo are taken before the handler runs, because the handler is expected to
    // empty the input line. A time-stamped echo matches only if the time of day reads the same
    // when the handler posts.
    entered_ = input.text();
    echo_ = timeOption && timeOption->checked()
        ? stampedChatLine(window.application().timeOfDay().text(), window.nickname(), entered_)
        : chatLine(window.nickname(), entered_);
}

std::string Entry::posted(std::string const& line, int added) const
{
    if (!submitting_)
        return "a key press posted \"" + line + "\"";
    // The count matters as well as the text: a second line equal to the echo is still a fault.
    return added == 1 && line == echo_ ? "" : "\"" + line + "\" posted for the entered \"" + entered_ + "\"";
}

std::string Entry::end(TextBox const& input, int added) const
{
    // Nothing is left to check for other keys, since posted() has already faulted any line they
    // gave.
    if (!submitting_)
        return {};
    // This also catches an Enter that posted nothing, which posted() never gets to see.
    if (added != 1)
        return "\"" + entered_ + "\" was echoed " + std::to_string(added) + " times";
    if (!input.text().empty())
        return "the input line holds \"" + input.text() + "\" after its Enter";
    return {};
}

namespace {

// The fault in a timer that runs without its next tick due within one period.
std::string countdownFault(NamedTimer const& each, Clock const& clock)
{
    Timer const& timer = *each.timer;
    if (!timer.enabled())
        return {};
    auto const due = timer.due();
    auto const period = std::chrono::milliseconds(timer.interval());
    auto const now = clock.now();
    // The next tick must lie after now and at most one period ahead. With a period of 500 ms at
    // time 1000, a tick due at 1500 passes, while 1000 and 1501 are faults.
    if (!due || *due <= now || *due - now > period)
        return each.name + " runs without a countdown within its period";
    return {};
}

OptionButton const* optionNamed(Window const& window, std::string_view name)
{
    for (Control const* control : window.controls())
        if (control->name() == name)
            return dynamic_cast<OptionButton const*>(control);
    return nullptr;
}

} // namespace

std::string delayFault(
    Window const& window, std::span<DelayControl const> delays, std::vector<NamedTimer> const& timers)
{
    for (NamedTimer const& each : timers)
        if (std::string fault = countdownFault(each, window.application().clock()); !fault.empty())
            return fault;
    int selected = 0;
    for (DelayControl const& delay : delays) {
        OptionButton const* option = optionNamed(window, delay.name);
        if (!option)
            return "the window has no delay option " + std::string(delay.name);
        if (option->caption() != delay.caption)
            return option->name() + " reads \"" + option->caption() + "\" for \"" + std::string(delay.caption) + "\"";
        // Captions are checked for every option, periods only against the selected one.
        if (!option->value())
            continue;
        ++selected;
        for (NamedTimer const& each : timers)
            if (each.timer->interval() != delay.periodMs)
                return "\"" + option->caption() + "\" gives " + each.name + " a period of " +
                    std::to_string(each.timer->interval());
    }
    // A drill without delay options passes an empty span, and then no selection is asked for.
    if (!delays.empty() && selected != 1)
        return std::to_string(selected) + " delay options are selected";
    return {};
}

Referee::Referee(PracticeWindow& window, CheckBox const* timeOption)
    : window_(window), timeOption_(timeOption),
      watch_(window.transcript(), [this](std::string const& line) { return appended(line); })
{
}

void Referee::begin(void const* source)
{
    source_ = source;
    added_ = 0;
}

void Referee::beginEntry(int code, TextBox const& input)
{
    // The input line stands as the source during its own entry, and the count starts again at 0.
    begin(&input);
    entering_ = true;
    entry_.begin(code, input, window_, timeOption_);
}

void Referee::endEntry(TextBox const& input)
{
    source_ = nullptr;
    entering_ = false;
    // added_ is left as it is, so that both this check and the drill's `after` can still read it.
    fail(entry_.end(input, added_));
}

void Referee::followKeys(TextBox& input, std::function<void(int)> before, std::function<void(int)> after)
{
    wrap(
        input.onKeyPress,
        [this, &input, before = std::move(before)](int code) {
            // Runs ahead of the drill's `before`, which therefore already sees the new source and
            // a count of 0.
            beginEntry(code, input);
            if (before)
                before(code);
        },
        [this, &input, after = std::move(after)](int code) {
            endEntry(input);
            if (after)
                after(code);
        });
}

void Referee::followEnter(
    std::function<void()>& handler, TextBox& input, std::function<void()> before, std::function<void()> after)
{
    wrap(
        handler,
        [this, &input, before = std::move(before)] {
            // This handler carries no key code, so each call is treated as a submitted line.
            beginEntry(kEnterKey, input);
            if (before)
                before();
        },
        [this, &input, after = std::move(after)] {
            endEntry(input);
            if (after)
                after();
        });
}

void Referee::follow(
    std::function<void()>& handler, void const* source, std::function<void()> before, std::function<void()> after)
{
    wrap(
        handler,
        [this, source, before = std::move(before)] {
            begin(source);
            if (before)
                before();
        },
        [this, after = std::move(after)] {
            source_ = nullptr;
            if (after)
                after();
        });
}

std::string Referee::appended(std::string const& line)
{
    // Counted before judging, so the first line of a handler is number 1, as Entry::posted()
    // expects. Lines that come while no followed handler runs go to the judge as well, with a null
    // source().
    ++added_;
    return entering_ ? entry_.posted(line, added_) : judge(line);
}

} // namespace shell::testing
