#include "timing.h"

#include <gmock/gmock.h>

#include <optional>
#include <vector>

namespace core {
namespace {

using ::testing::ElementsAre;

// What the event loop's driver relies on: a listener hears every outermost dispatch,
// and once forgotten, even from inside a call, hears no more.
TEST(DispatchListenerTest, HearsEveryOutermostDispatchUntilForgotten)
{
    ManualClock clock;
    StateJournal journal;
    Scheduler scheduler(clock, journal);
    std::vector<char> heard;
    std::optional<Scheduler::ListenerId> once;
    Scheduler::ListenerId const always = scheduler.onDispatched([&] { heard.push_back('a'); });
    once = scheduler.onDispatched([&] {
        heard.push_back('o');
        scheduler.forgetDispatched(*once);
    });
    scheduler.dispatch([&] { scheduler.dispatch([] {}); });
    scheduler.dispatch([] {});
    scheduler.forgetDispatched(always);
    scheduler.dispatch([] {});
    EXPECT_THAT(heard, ElementsAre('a', 'o', 'a'));
}

} // namespace
} // namespace core
