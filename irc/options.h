#pragma once

// The command-line options of a channel, made into a client's configuration.

#include "irc/client.h"

#include <optional>
#include <string>
#include <string_view>

namespace irc {

// A password may come from this environment variable when no file is named.
inline constexpr char const* kPasswordVariable = "PRACTICE_IRC_PASSWORD";

struct ChannelOptions {
    // --channel: irc://host[:port]/#channel or ircs://...
    std::string url;
    // --key
    std::string key;
    // --nick; the drill's scripted player when empty.
    std::string nick;
    // --password-file; without it the password comes from kPasswordVariable, if set.
    std::string passwordFile;
    // --insecure
    bool insecure = false;
};

struct ConfigRead {
    std::optional<ClientConfig> config;
    // Why the options do not make a channel, in words for the user; never the
    // password.
    std::string error;
};

// The configuration the options describe, with `defaultNick` when they name none.
ConfigRead clientConfig(ChannelOptions const& options, std::string_view defaultNick);

} // namespace irc
