/*
 * Reads the system's wall clock, as local text or as a millisecond count, and scales a random draw
 * to an index.
 */
#include "environment.h"

#include <array>
#include <chrono>
#include <ctime>

namespace core {

std::string LocalTimeOfDay::text() const
{
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%H:%M:%S", &local);
    return text.data();
}

std::int64_t LocalTimeOfDay::epochMs() const
{
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::int16_t drawIndex(RandomSource& random, int n)
{
    // The cast drops the fraction: with n = 6, a draw of 0.99 gives 5.94, so 5.
    return static_cast<std::int16_t>(random.next() * n);
}

} // namespace core
