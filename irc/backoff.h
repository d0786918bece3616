#pragma once

// How long the bot waits before it tries again, after a lost connection or a channel
// that would not keep it.

#include <chrono>

namespace irc {

// Retries wait from 1 s, doubling, up to this.
inline constexpr std::chrono::seconds kLongestRetry{60};

// The wait before retry number `attempt` (0 first): between half of and the whole
// of 1 s doubled `attempt` times and at most 60 s, never under 1 s; `draw` in
// [0, 1) picks where, so that bots that lost a server together do not come back
// together.
std::chrono::milliseconds retryDelay(int attempt, double draw);

// A wait in whole seconds for the user, rounded up.
int secondsOf(std::chrono::milliseconds delay);

} // namespace irc
