#pragma once

// The fixture that a drill's sessions through a real IRC server share: the drill's
// window on a session of the manual clock, joined as its scripted player to a channel
// of its own ngIRCd, which each test starts and stops.

#include "drill_description.h"
#include "qt/testing/irc_play.h"
#include "testing/session.h"

#include <gtest/gtest.h>

#include <string>

namespace shell::qt::testing {

template <class Drill, DrillDescription const& (*description)()> class IrcPlayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(channel.start()) << channel.error(); }

    shell::testing::Session session;
    Drill drill{session.app};
    IrcPlay channel{session, drill, std::string(description().scriptedPlayer)};
};

} // namespace shell::qt::testing
