#pragma once

// What a test needs to drive windows the way a player does, on a manual clock.

#include "text.h"
#include "toolkit.h"

#include <deque>
#include <string>
#include <string_view>

namespace shell::testing {

// A time of day that stays where the test puts it.
class FixedTimeOfDay final : public TimeOfDay {
public:
    std::string text() const override { return text_; }
    std::int64_t epochMs() const override { return epochMs_; }
    void set(std::string text) { text_ = std::move(text); }
    void setEpochMs(std::int64_t ms) { epochMs_ = ms; }

private:
    std::string text_ = "12:34:56";
    // 2026-12-22 12:34:56 UTC.
    std::int64_t epochMs_ = 1'797'942'896'000;
};

// Draws the numbers a test lines up, then falls back on the suite's own sequence.
class ScriptedRandom final : public RandomSource {
public:
    void queue(double value) { queued_.push_back(value); }
    double next() override
    {
        if (queued_.empty())
            return fallback_.next();
        double const value = queued_.front();
        queued_.pop_front();
        return value;
    }

private:
    std::deque<double> queued_;
    MersenneRandom fallback_;
};

// An application on a manual clock with a fixed time of day.
struct Session {
    ManualClock clock;
    FixedTimeOfDay timeOfDay;
    ScriptedRandom random;
    Application app{clock, timeOfDay, random};
};

// Types `text` into `box` as a user does: one key press per character, each
// followed by the text it leaves.
inline void type(TextBox& box, std::string_view text)
{
    std::string_view rest = text;
    forEachCharacter(text, [&](char32_t code) {
        box.pressKey(static_cast<int>(code));
        std::size_t const length = detail::sequenceLength(rest);
        box.edit(box.text() + std::string(rest.substr(0, length)));
        rest.remove_prefix(length);
    });
}

// Types `text` and presses Enter.
inline void enter(TextBox& box, std::string_view text)
{
    type(box, text);
    box.pressKey(kEnterKey);
}

// Puts `line` into `box` at once, as pasting does, and presses Enter.
inline void pasteLine(TextBox& box, std::string const& line)
{
    box.edit(line);
    box.pressKey(kEnterKey);
}

} // namespace shell::testing
