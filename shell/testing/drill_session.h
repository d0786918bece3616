#pragma once

// The fixture that a drill's tests share: the drill's window, shown on a session of
// the manual clock with a practice record in memory, and the verbs a player's session
// reads in. A drill's own fixture derives from it and adds only what is that drill's.

#include "record.h"
#include "testing/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shell::testing {

template <class Drill> class DrillSession {
protected:
    DrillSession()
    {
        session.app.setRecorder(&recorder);
        drill.show();
    }

    // Types `line` into the practice window's input line and presses Enter.
    void type(std::string_view line) { enter(drill.inputLine(), line); }
    void wait(int ms) { session.clock.advance(ms); }
    // The last `n` lines of the transcript, or all of them when it holds fewer.
    std::vector<std::string> lastLines(std::size_t n) const
    {
        std::vector<std::string> const& items = drill.transcript().items();
        return {items.end() - static_cast<std::ptrdiff_t>(std::min(n, items.size())), items.end()};
    }
    // The transcript after the banner.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> const& items = drill.transcript().items();
        return {items.begin() + (items.empty() ? 0 : 1), items.end()};
    }
    long count(std::string_view line) const { return std::ranges::count(drill.transcript().items(), line); }

    Session session;
    MemoryRecorder recorder;
    Drill drill{session.app};
};

template <class Drill> class DrillTest : public DrillSession<Drill>, public ::testing::Test {
};

// Lines up the next draw of the session's random source so that it picks the choice
// at `index` of `count`, as the drills draw a move or a play.
inline void queueChoice(Session& session, int index, int count)
{
    session.random.queue((static_cast<double>(index) + 0.5) / count);
}

} // namespace shell::testing
