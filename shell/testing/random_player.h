#pragma once

// A seeded random player for long randomized sessions: it types lines (mostly the
// drill's own moves, exact or off by a character, and noise), changes the nickname,
// clicks whatever a user can reach, and lets the clock run. After every event the
// test checks its invariants; on a failure it reports the seed and the last events,
// so the case can be replayed.

#include "practice_window.h"
#include "testing/session.h"
#include "toolkit.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace shell::testing {

struct PlayerSetup {
    // The move texts that the drill recognises, typed as they stand or off by one.
    std::vector<std::string> moves;
    // Where the player types lines, and the nickname box.
    TextBox* input = nullptr;
    TextBox* nickname = nullptr;
    // The longest span the clock may run in one event, in milliseconds.
    int longestWait = 3000;
    // Further actions a user can take, such as opening a companion window; each is
    // named in the event log.
    std::vector<std::pair<std::string, std::function<void()>>> extraActions;
    // Further input lines the player types into, such as a companion window's, while
    // their window is open.
    std::vector<TextBox*> otherInputs;
    // Nicknames worth trying in this drill beyond the shared ones, such as the role of
    // its scripted player.
    std::vector<std::string> moreNicknames;
};

// What holds in every program once an event has settled: the transcript keeps 1 to
// 17 lines and settling never reached its bound. Empty when it holds.
std::string sharedInvariants(PracticeWindow const& window, Scheduler const& scheduler);

// Whether `line` is a chat line of some nickname and `text`, such as the trainee's
// move under a nickname that has changed since.
bool isAnyonesChatLine(std::string_view line, std::string_view text);

class RandomPlayer {
public:
    RandomPlayer(Session& session, std::vector<Window*> windows, PlayerSetup setup, std::uint32_t seed);

    // Takes one random action; returns a description for the log.
    std::string step();

    // Runs `events` steps, calling `check` after each; `check` returns an empty text
    // when all holds. Returns the failure report, or an empty text.
    std::string run(int events, std::function<std::string()> const& check);

    std::uint32_t seed() const { return seed_; }

private:
    std::string randomLine();
    std::string mutated(std::string text);
    template <class T> T const& pick(std::vector<T> const& from)
    {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(engine_)];
    }
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    std::vector<Control*> clickable() const;
    TextBox* typingInto();

    Session& session_;
    std::vector<Window*> windows_;
    PlayerSetup setup_;
    std::uint32_t seed_;
    std::mt19937 engine_;
    std::deque<std::string> log_;
};

} // namespace shell::testing
