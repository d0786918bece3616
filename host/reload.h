#pragma once

// A reload of the configuration file, as SIGHUP asks for: only the channels that
// changed in it change, and every other channel, a play in it too, goes on.

#include "config.h"
#include "hosting.h"

#include <string>

namespace host {

// Takes `next`, read again from `fileName`, in place of `running`: the channels parted,
// joined and updated as they changed in it, the connections left with no channel
// ended, what changes only when drillhost starts again said, and one line that says
// what changed. False, with `why` saying why and nothing changed, when a password file
// of a new network cannot be read.
bool reload(
    Hosting& hosting, Config& running, Config next, std::string const& fileName, Log const& log, std::string& why);

} // namespace host
