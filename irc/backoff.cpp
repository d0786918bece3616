/*
 * Turns a retry count and a random draw into a bounded wait, and rounds waits up to whole seconds.
 */
#include "backoff.h"

#include <algorithm>
#include <cmath>

namespace irc {

using std::chrono::milliseconds;

milliseconds retryDelay(int attempt, double draw)
{
    milliseconds const high = std::min<milliseconds>(kLongestRetry, milliseconds(1000L << std::clamp(attempt, 0, 6)));
    // Attempt 3 gives 4 to 8 s, and attempt 0 exactly 1 s.
    milliseconds const low = std::max(milliseconds(1000), high / 2);
    auto const span = static_cast<double>((high - low).count());
    return low + milliseconds(static_cast<long>(std::floor(std::clamp(draw, 0.0, 1.0) * span)));
}

int secondsOf(milliseconds delay)
{
    return static_cast<int>((delay.count() + 999) / 1000);
}

} // namespace irc
