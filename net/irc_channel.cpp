/*
 * Ties an IRC client's run to the object's life: started on construction, stopped on destruction.
 */
#include "irc_channel.h"

namespace net {

IrcChannel::IrcChannel(core::Scheduler& scheduler, irc::ClientConfig config)
    : client_(scheduler, socket_, random_, std::move(config))
{
    client_.start();
}

IrcChannel::~IrcChannel()
{
    client_.stop();
}

} // namespace net
