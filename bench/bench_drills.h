#pragma once

// What the benchmarks know of each drill in the build: from its description, how to
// make its window and choose a delay; from the bench script in its folder
// (drills/<drill>/<drill>_bench.cpp), how to keep its scripted player busy and how
// to bring about one of its verdicts.

#include "drill_description.h"
#include "practice_window.h"
#include "testing/session.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

using shell::Application;
using shell::PracticeWindow;

// The practice window that a drill's `make` has made.
inline PracticeWindow& practiceOf(shell::Window& window)
{
    return static_cast<PracticeWindow&>(window);
}

// One round of the verdict-latency measurement, driven on a manual clock with the Qt
// widgets attached. Only the timed steps are measured.
class VerdictRound {
public:
    virtual shell::testing::ScriptedRandom& random() = 0;
    // Types `line` into the input line and presses Enter, untimed.
    virtual void enter(std::string_view line) = 0;
    // Moves the clock on to the next countdown that runs out, untimed.
    virtual void tick() = 0;
    // Types `line`, then times its Enter key, sent to the input line's widget, until
    // `verdict` stands in the transcript widget.
    virtual void timedEnter(std::string_view line, std::string_view verdict) = 0;
    // Times the next countdown that runs out; tells whether `verdict` came with it.
    virtual bool timedTick(std::string_view verdict) = 0;

protected:
    ~VerdictRound() = default;
};

// What a drill's folder tells the benchmarks beyond its description.
struct BenchScript {
    // Does what the player does to make the scripted player act again: called at
    // the start, and again whenever no countdown runs.
    std::function<void(PracticeWindow&)> startCountdowns;
    // Brings the drill to an event that causes a verdict and times that event.
    std::function<void(PracticeWindow&, VerdictRound&)> verdictRound;
};

struct BenchDrill {
    // The program's name and its desktop entry's.
    std::string program;
    std::string desktopId;
    std::function<std::unique_ptr<shell::Window>(Application&)> make;
    // The shortest and the longest period of its delay timer, in milliseconds; 0 for
    // a drill without delay options.
    int shortestMs = 0;
    int longestMs = 0;
    // Chooses the delay option whose period is `ms`, as the player's click does.
    std::function<void(PracticeWindow&, int ms)> choosePeriod;
    // Does what the player does to make the scripted player act again: called at
    // the start, and again whenever no countdown runs.
    std::function<void(PracticeWindow&)> startCountdowns;
    // Brings the drill to an event that causes a verdict and times that event.
    std::function<void(PracticeWindow&, VerdictRound&)> verdictRound;
};

// The drills of this build that have a bench script, in the order of drills/list.txt.
std::vector<BenchDrill> const& benchDrills();
// The drill of `program`, or null when it is not in the build.
BenchDrill const* findDrill(std::string_view program);

} // namespace bench
