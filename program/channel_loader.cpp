#include "channel_loader.h"

#include <QCoreApplication>
#include <QLibrary>

namespace program {

std::unique_ptr<net::BridgedChannel> joinChannel(net::ChannelRequest& request, std::string& error)
{
    // A QLibrary that goes leaves its library loaded, as the channel's code must be
    // for the rest of the process.
    QLibrary module(QCoreApplication::applicationDirPath() + "/" PRACTICE_CHANNEL_MODULE);
    if (!module.load()) {
        error = "the channel module cannot be loaded: " + module.errorString().toStdString();
        return nullptr;
    }
    auto const join = reinterpret_cast<net::JoinChannel>(module.resolve(net::kJoinChannel));
    if (!join) {
        error = "the channel module has no " + std::string(net::kJoinChannel);
        return nullptr;
    }
    return std::unique_ptr<net::BridgedChannel>(join(request));
}

} // namespace program
