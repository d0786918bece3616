#pragma once

#include "connection.h"
#include "irc_socket.h"
#include "membership.h"
#include "membership_channel.h"
#include "seeded_random.h"

namespace net {

// A practice window's channel on a real IRC server: a connection over the socket
// with the one channel on it, the jitter of its retries drawn from a source of its
// own, seeded afresh, so that the drill's own random sequence stays as it is and bots
// restarted together do not retry together. It connects at once; going, it says
// goodbye to the server. It lives no longer than its scheduler.
class SocketChannel final {
public:
    SocketChannel(
        core::Scheduler& scheduler, irc::ChannelAddress const& address, std::string key, irc::ConnectionConfig config);
    ~SocketChannel();
    SocketChannel(SocketChannel const&) = delete;
    SocketChannel& operator=(SocketChannel const&) = delete;

    MembershipChannel& channel() { return channel_; }
    irc::Membership& membership() { return membership_; }
    irc::Connection& connection() { return connection_; }

private:
    SeededRandom random_;
    IrcSocket socket_;
    irc::Connection connection_;
    irc::Membership membership_;
    MembershipChannel channel_;
};

} // namespace net
