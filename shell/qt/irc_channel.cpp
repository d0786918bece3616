/*
 * Starts the client once it is built, and stops it before members are destroyed.
 */
#include "qt/irc_channel.h"

namespace shell::qt {

IrcChannel::IrcChannel(Scheduler& scheduler, irc::ClientConfig config)
    : client_(scheduler, socket_, random_, std::move(config))
{
    client_.start();
}

IrcChannel::~IrcChannel()
{
    client_.stop();
}

} // namespace shell::qt
