#pragma once

#include "channel_module.h"

#include <memory>
#include <string>

namespace program {

// Loads the channel module, which stands beside the programs as they are installed
// and as they are built, and joins the channel that `request` asks for. Null, with
// `error` saying why, when the module cannot be loaded.
std::unique_ptr<net::BridgedChannel> joinChannel(net::ChannelRequest& request, std::string& error);

} // namespace program
