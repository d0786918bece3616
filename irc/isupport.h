#pragma once

// What a server says of itself in its RPL_ISUPPORT lines that the bot relies on.

#include "casemapping.h"
#include "message.h"

#include <cstddef>
#include <string>

namespace irc {

struct ServerSupport {
    CaseMapping caseMapping = CaseMapping::Rfc1459;
    // The characters a channel's name may begin with.
    std::string channelTypes = "#&";
    // The longest channel name and nickname in bytes; 0 while unknown.
    std::size_t channelLength = 0;
    std::size_t nickLength = 0;
    // Whether the server tells of nicknames coming and going (MONITOR).
    bool monitor = false;

    // Reads the tokens of one RPL_ISUPPORT line.
    void read(Message const& message);
};

} // namespace irc
