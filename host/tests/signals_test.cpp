// The signals drillhost takes reach its event loop as events of their own.

#include "signals.h"

#include <QTest>
#include <gmock/gmock.h>

#include <csignal>
#include <string>

namespace host {
namespace {

TEST(SignalsTest, AHangUpAsksForAReloadAndATerminationOrAnInterruptForAStop)
{
    Signals caught;
    int reloads = 0;
    int stops = 0;
    caught.onReload = [&] { ++reloads; };
    caught.onStop = [&] { ++stops; };
    std::string error;
    ASSERT_TRUE(caught.install(error)) << error;
    ASSERT_EQ(::raise(SIGHUP), 0);
    // Nothing runs inside the handler: the loop hears of it.
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }, 10'000));
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stops == 2; }, 10'000));
    EXPECT_EQ(reloads, 1);
}

} // namespace
} // namespace host
