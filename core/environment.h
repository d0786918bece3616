#pragma once

// What a program reads from the machine besides the steady clock: the time of day
// and a source of random numbers. Tests put fixed ones in their place.

#include <cstdint>
#include <random>
#include <string>

namespace core {

// The current time of the wall clock: as local time of day for a chat line's stamp,
// and as milliseconds since the Unix epoch for the practice record.
class TimeOfDay {
public:
    virtual ~TimeOfDay() = default;
    virtual std::string text() const = 0;
    virtual std::int64_t epochMs() const = 0;
};

// HH:MM:SS, 24-hour, local time.
class LocalTimeOfDay final : public TimeOfDay {
public:
    std::string text() const override;
    std::int64_t epochMs() const override;
};

// Uniformly distributed numbers in [0, 1).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double next() = 0;
};

// Never seeded, so that every run and every platform draws the same sequence.
class MersenneRandom final : public RandomSource {
public:
    double next() override { return static_cast<double>(engine_()) * 0x1p-32; }

private:
    std::mt19937 engine_;
};

// The integer part of a draw times `n`: each of 0 to n - 1 equally likely.
std::int16_t drawIndex(RandomSource& random, int n);

} // namespace core
