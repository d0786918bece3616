/*
 * Builds a chat channel and its bridge to the window as one object, handed out through a C entry
 * point.
 */
#include "channel_module.h"

#include "drill_bridge.h"
#include "socket_channel.h"

namespace {

class Joined final : public net::BridgedChannel {
public:
    explicit Joined(net::ChannelRequest& request)
        : channel_(request.scheduler, request.address, std::move(request.key), std::move(request.config)),
          bridge_(request.window, channel_.channel(), request.scriptedPlayer)
    {
    }

    void sayGoodbye() override { channel_.connection().stop(); }

private:
    // The bridge goes first, then the channel says goodbye.
    net::SocketChannel channel_;
    chat::DrillBridge bridge_;
};

} // namespace

// C linkage keeps the symbol equal to kJoinChannel. The caller owns the result; the request's key
// and config are moved out.
extern "C" __attribute__((visibility("default"))) net::BridgedChannel* practice_join_channel(
    net::ChannelRequest& request)
{
    return new Joined(request);
}
