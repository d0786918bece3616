#pragma once

// A practice program's chat channel lives in a module of its own, which the program
// loads only when it is asked for a channel: a drill played alone then loads no
// network library, nor what those bring with them (Kerberos, proxies, ...). This is
// what the program and the module both know of each other.

#include "connection.h"
#include "practice_window.h"
#include "timing.h"
#include "url.h"

#include <string>

namespace net {

struct ChannelRequest {
    core::Scheduler& scheduler;
    shell::PracticeWindow& window;
    // The role whose lines are the bot's own.
    std::string scriptedPlayer;
    irc::ChannelAddress address;
    std::string key;
    irc::ConnectionConfig config;
};

// A channel joined and bridged to its window. It connects at once; going, it says
// goodbye to the server. It must go before the window and the scheduler.
class BridgedChannel {
public:
    virtual ~BridgedChannel() = default;
    // Says goodbye to the server now, while the event loop still runs to send it.
    virtual void sayGoodbye() = 0;
};

// The module's one entry, by this name.
using JoinChannel = BridgedChannel* (*)(ChannelRequest& request);
inline constexpr char const* kJoinChannel = "practice_join_channel";

} // namespace net
