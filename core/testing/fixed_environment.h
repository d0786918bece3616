#pragma once

// A time of day and a random source that tests set.

#include "environment.h"

#include <deque>
#include <string>

namespace core::testing {

// A time of day that stays where the test puts it.
class FixedTimeOfDay final : public TimeOfDay {
public:
    std::string text() const override { return text_; }
    std::int64_t epochMs() const override { return epochMs_; }
    void set(std::string text) { text_ = std::move(text); }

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

} // namespace core::testing
