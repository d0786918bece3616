#pragma once

// What a server supports that the bot relies on: what its RPL_ISUPPORT lines say of
// it, and the capabilities it granted.

#include "casemapping.h"
#include "message.h"

#include <cstddef>
#include <optional>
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
    // The modes a member holds in a channel, highest first, and the marks NAMES shows
    // them by (PREFIX).
    std::string memberModes = "ov";
    std::string memberMarks = "@+";
    // The channel modes that take an argument always, and only when set (CHANMODES),
    // so that a MODE line's arguments are matched to the right modes.
    std::string modesWithArgument = "beIk";
    std::string modesWithArgumentWhenSet = "l";
    // What bounds how many channels one JOIN may name: TARGMAX's count for JOIN (0 for
    // none), MAXTARGETS, and the fewest channels CHANLIMIT lets the bot be in; each
    // unset or 0 while the server tells none.
    std::optional<std::size_t> joinTargetMax;
    std::size_t maxTargets = 0;
    std::size_t channelLimit = 0;

    // The capabilities the bot uses, as the server granted them on this connection:
    // those by which it tells the accounts members are logged in to, and echo-message,
    // by which it echoes each line the bot says as the proof that it read it.
    struct Capabilities {
        bool accountTag = false;
        bool extendedJoin = false;
        bool accountNotify = false;
        bool echoMessage = false;
    };
    Capabilities granted;

    // The most channels one JOIN may name, or 0 for no limit but the line's length.
    std::size_t joinTargets() const;
    // Whether the server tells the accounts members are logged in to, so that a member
    // it names no account for has none that counts.
    bool tellsAccounts() const { return granted.accountTag || granted.extendedJoin || granted.accountNotify; }

    // Reads the tokens of one RPL_ISUPPORT line.
    void read(Message const& message);
};

} // namespace irc
