/*
 * Gives the local time as HH:MM:SS text and turns a random draw into an index.
 */
#include "environment.h"

#include <array>
#include <ctime>

namespace shell {

std::string LocalTimeOfDay::text() const
{
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%H:%M:%S", &local);
    return text.data();
}

std::int16_t drawIndex(RandomSource& random, int n)
{
    // The cast drops the fraction: 0.75 with n = 4 gives 3.
    return static_cast<std::int16_t>(random.next() * n);
}

} // namespace shell
