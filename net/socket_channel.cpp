#include "socket_channel.h"

namespace net {

SocketChannel::SocketChannel(
    core::Scheduler& scheduler, irc::ChannelAddress const& address, std::string key, irc::ConnectionConfig config)
    : connection_(scheduler, socket_, random_, address, std::move(config)),
      membership_(connection_, address.channel, std::move(key)), channel_(membership_)
{
    connection_.start();
}

// The connection says goodbye before the channel goes, so that the channel sees the
// bot quit rather than part.
SocketChannel::~SocketChannel()
{
    connection_.stop();
}

} // namespace net
