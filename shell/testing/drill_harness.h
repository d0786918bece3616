#pragma once

// One shape for every drill's long randomized sessions and its day-long soak. A drill's
// test gives a small value, DrillHarness, and registers the tests from it: four seeded
// sessions of 50,000 random events with the drill's invariants checked after each, and
// a day at the shortest period that must hold its memory. The referee helpers below
// are the pieces that the drills' invariants share.

#include "drill_description.h"
#include "practice_window.h"
#include "testing/allocation_counter.h"
#include "testing/observe.h"
#include "testing/random_player.h"
#include "testing/session.h"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace shell::testing {

// A day of play at the shortest period, step by step.
template <class Drill> struct DaySoak {
    // What one step is called in a failure, such as "throw".
    std::string step;
    int stepsPerHour = 0;
    // Chooses the shortest period, or whatever the day plays at.
    std::function<void(Drill&)> prepare;
    // What the day must count more than of each kind, such as hits and misses.
    std::vector<std::pair<std::string, int>> counts;
    // Plays one step with gtest's assertions and adds to `counted`, which has one
    // entry for each of `counts`. A copy plays each day, so it may keep state.
    std::function<void(Drill&, Session&, std::mt19937&, std::vector<int>& counted)> play;
};

// What the random sessions and the soak know of one drill.
template <class Drill> struct DrillHarness {
    // The start of the suites' names, such as "Beater".
    std::string name;
    // What the random player types and changes.
    std::function<PlayerSetup(Drill&)> player;
    // Makes the check of the drill's own invariants once its window shows; it may
    // watch the window's handlers from then on. The shared invariants are checked too.
    std::function<std::function<std::string()>(Drill&)> referee;
    // The companion window that the player may click in besides the drill's own, if
    // the drill has one.
    std::function<Window*(Drill&)> companion;
    DaySoak<Drill> soak;
};

inline constexpr std::uint32_t kSessionSeeds[] = {1, 2, 3, 4};
inline constexpr int kSessionEvents = 50'000;

// Makes a `referee` of a class that takes the drill and has `check()`.
template <class Referee, class Drill> std::function<std::string()> refereeOf(Drill& drill)
{
    auto referee = std::make_shared<Referee>(drill);
    return [referee] { return referee->check(); };
}

// One random session of `kSessionEvents` events on `seed`.
template <class Drill> void playRandomSession(DrillHarness<Drill> const& harness, std::uint32_t seed)
{
    Session session;
    Drill drill(session.app);
    drill.show();
    std::function<std::string()> const own = harness.referee(drill);
    std::vector<Window*> windows{&drill};
    if (harness.companion)
        windows.push_back(harness.companion(drill));
    RandomPlayer player(session, std::move(windows), harness.player(drill), seed);
    std::string const failure = player.run(kSessionEvents, [&] {
        std::string fault = own();
        return fault.empty() ? sharedInvariants(drill, session.app.scheduler()) : fault;
    });
    EXPECT_TRUE(failure.empty()) << failure;
}

// The day of `soak`: every step holds, the transcript keeps its limit, each count
// passes its floor, and the memory in use after the first hour is what it is at the
// end.
template <class Drill> void playDay(DaySoak<Drill> const& soak)
{
    Session session;
    Drill drill(session.app);
    drill.show();
    if (soak.prepare)
        soak.prepare(drill);
    auto play = soak.play;
    std::mt19937 engine(7);
    std::vector<int> counted(soak.counts.size(), 0);
    std::int64_t afterFirstHour = 0;
    for (int step = 1; step <= 24 * soak.stepsPerHour; ++step) {
        play(drill, session, engine, counted);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "at " << soak.step << " " << step;
            return;
        }
        ASSERT_LE(drill.transcript().count(), kTranscriptLimit) << soak.step << " " << step;
        if (step == soak.stepsPerHour)
            afterFirstHour = liveAllocations();
    }
    for (std::size_t i = 0; i < soak.counts.size(); ++i)
        EXPECT_GT(counted[i], soak.counts[i].second) << soak.counts[i].first;
    // The lines' own blocks come and go with their lengths; a leak would grow by
    // thousands over the day.
    EXPECT_NEAR(static_cast<double>(liveAllocations()), static_cast<double>(afterFirstHour), 40.0);
}

namespace detail {

template <class F> class FunctionTest final : public ::testing::Test {
public:
    explicit FunctionTest(F body) : body_(std::move(body)) {}
    void TestBody() override { body_(); }

private:
    F body_;
};

template <class F> void registerTest(std::string const& suite, std::string const& test, char const* value, F body)
{
    ::testing::RegisterTest(suite.c_str(), test.c_str(), nullptr, value, __FILE__, __LINE__,
        [body]() -> ::testing::Test* { return new FunctionTest<F>(body); });
}

} // namespace detail

// Registers Seeds/<name>RandomSessionTest.InvariantsHoldAfterEveryEvent/<seed> for
// each seed, each its own test so that they run side by side, and
// <name>SoakTest.ADayAtTheShortestPeriodHoldsItsMemory. Call it before the tests run,
// as from a namespace-scope initializer.
template <class Drill> bool registerDrillTests(DrillHarness<Drill> harness)
{
    auto const shared = std::make_shared<DrillHarness<Drill> const>(std::move(harness));
    for (std::uint32_t seed : kSessionSeeds) {
        std::string const value = std::to_string(seed);
        detail::registerTest("Seeds/" + shared->name + "RandomSessionTest",
            "InvariantsHoldAfterEveryEvent/" + std::to_string(seed), value.c_str(),
            [shared, seed] { playRandomSession(*shared, seed); });
    }
    detail::registerTest(shared->name + "SoakTest", "ADayAtTheShortestPeriodHoldsItsMemory", nullptr,
        [shared] { playDay(shared->soak); });
    return true;
}

// Follows a key press in an input line through its handler: a key other than Enter
// posts nothing, and Enter posts the echo of the line once and leaves the input
// line empty.
class Entry {
public:
    // Before the handler of `code` in `input`, whose line `window` echoes, time-stamped
    // when `timeOption` is checked.
    void begin(int code, TextBox const& input, PracticeWindow const& window, CheckBox const* timeOption = nullptr);
    // The fault in `line`, posted as the handler's `added`th line, or an empty text.
    std::string posted(std::string const& line, int added) const;
    // The fault after the handler, or an empty text.
    std::string end(TextBox const& input, int added) const;

private:
    bool submitting_ = false;
    std::string entered_;
    std::string echo_;
};

// What a referee of a session shares with every drill's. It follows the handlers
// that may post a line: it holds each entry through an input line to its echo, and
// hands every other line, as it enters the transcript, to the drill's own judge,
// which knows whose handler posted it and how many lines that handler has posted.
// It keeps the first fault that it or the judge has seen.
class Referee {
public:
    Referee(Referee const&) = delete;
    Referee& operator=(Referee const&) = delete;

protected:
    // Watches the transcript of `window`, whose entries' echoes are time-stamped while
    // `timeOption`, if there is one, is checked.
    explicit Referee(PracticeWindow& window, CheckBox const* timeOption = nullptr);
    ~Referee() = default;

    // Follows the key presses of `input` as entries. `before` and `after` run around
    // the drill's handler with the key's code, `after` once the entry has been held to
    // its echo.
    void followKeys(TextBox& input, std::function<void(int)> before = {}, std::function<void(int)> after = {});
    // Follows `handler` as the Enter of `input`, such as a companion window's.
    void followEnter(std::function<void()>& handler, TextBox& input, std::function<void()> before = {},
        std::function<void()> after = {});
    // Follows `handler` of `source`, a timer's tick or a control's event: the lines it
    // posts go to the judge while `source()` is `source`.
    void follow(std::function<void()>& handler, void const* source, std::function<void()> before = {},
        std::function<void()> after = {});

    // The drill's judge of each line that no entry posted: the fault in it, or an
    // empty text.
    virtual std::string judge(std::string const& line) = 0;
    // The timer or control whose followed handler runs, or null while the watchers
    // settle.
    void const* source() const { return source_; }
    // How many lines the handler that runs, or ran last, has posted; while a line is
    // judged, that line included.
    int added() const { return added_; }

    // The first fault seen by the judge, an entry or the referee, or an empty text.
    std::string const& seen() const { return failure_.empty() ? watch_.failure() : failure_; }
    void fail(std::string failure)
    {
        if (failure_.empty())
            failure_ = std::move(failure);
    }

private:
    void begin(void const* source);
    void beginEntry(int code, TextBox const& input);
    void endEntry(TextBox const& input);
    std::string appended(std::string const& line);

    PracticeWindow& window_;
    CheckBox const* timeOption_;
    TranscriptWatch watch_;
    void const* source_ = nullptr;
    bool entering_ = false;
    int added_ = 0;
    Entry entry_;
    std::string failure_;
};

// A delay timer of a drill, as a fault names it ("the dodge timer").
struct NamedTimer {
    Timer const* timer;
    std::string name;
};

// The fault in the delay timers of `window`, or an empty text: a timer that runs
// without its next tick due within one period; a delay option that `delays` names
// missing or with another caption; not exactly one selected; or a timer that lacks
// the selected one's period.
std::string delayFault(
    Window const& window, std::span<DelayControl const> delays, std::vector<NamedTimer> const& timers);

} // namespace shell::testing
