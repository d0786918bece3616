/*
 * Presents an IRC membership to a drill as a chat channel. Events come up through callbacks placed
 * on the membership, are translated into chat types and passed to the channel's own callbacks;
 * lines go down through send with their priority translated. The status merges those of membership
 * and connection into a copy, renewed at each status change, which description() puts into words.
 */
#include "membership_channel.h"

namespace net {

namespace {

chat::ChannelState stateOf(irc::ConnectionState state)
{
    switch (state) {
    case irc::ConnectionState::Connecting:
        return chat::ChannelState::Connecting;
    case irc::ConnectionState::Registering:
        return chat::ChannelState::Registering;
    case irc::ConnectionState::Registered:
        // Being logged in to the server is not yet being in the channel, so the drill still sees
        // Joining.
        return chat::ChannelState::Joining;
    case irc::ConnectionState::Reconnecting:
        return chat::ChannelState::Reconnecting;
    case irc::ConnectionState::Refused:
        break;
    }
    // Refused breaks out of the switch to get here, so the function returns a value on every path
    // and the switch needs no default.
    return chat::ChannelState::Refused;
}

chat::ChannelState stateOf(irc::MembershipState state)
{
    switch (state) {
    case irc::MembershipState::Waiting:
    case irc::MembershipState::Joining:
        return chat::ChannelState::Joining;
    case irc::MembershipState::Joined:
        return chat::ChannelState::Joined;
    case irc::MembershipState::NotInChannel:
        return chat::ChannelState::NotInChannel;
    case irc::MembershipState::Refused:
        break;
    }
    return chat::ChannelState::Refused;
}

irc::Priority priorityOf(chat::Priority priority)
{
    switch (priority) {
    case chat::Priority::Verdict:
        return irc::Priority::Verdict;
    case chat::Priority::Drill:
        return irc::Priority::Drill;
    case chat::Priority::Chat:
        break;
    }
    return irc::Priority::Chat;
}

} // namespace

chat::ChannelStatus statusOf(irc::MembershipStatus const& membership, irc::ConnectionStatus const& connection)
{
    // While the membership waits, the connection tells more: its state, reason and retry time are
    // taken together, so that a countdown is never paired with the other side's reason.
    if (membership.state == irc::MembershipState::Waiting)
        return {stateOf(connection.state), connection.reason, connection.retrySeconds};
    return {stateOf(membership.state), membership.reason, membership.retrySeconds};
}

chat::ChannelMessage messageOf(irc::ChatMessage const& message)
{
    return {message.nick, message.text, message.action, message.account, message.userHost};
}

// The status is read once here, so status() is valid before the first change is reported.
MembershipChannel::MembershipChannel(irc::Membership& membership)
    : membership_(membership), status_(statusOf(membership.status(), membership.connection().status()))
{
    membership_.onStatusChanged = [this] { statusChanged(); };
    membership_.onMessage = [this](irc::ChatMessage const& message) {
        // Tested when the event arrives, not when the lambda is made, so a callback may be set or
        // cleared at any time; an event without one is dropped.
        if (onMessage)
            onMessage(messageOf(message));
    };
    membership_.onRenamed = [this](std::string const& from, std::string const& to) {
        if (onRenamed)
            onRenamed(from, to);
    };
    membership_.onLeft = [this](std::string const& nick) {
        if (onLeft)
            onLeft(nick);
    };
}

MembershipChannel::~MembershipChannel()
{
    // The lambdas hold this, and the membership outlives the channel: left in place, they would be
    // called on a destroyed object.
    membership_.onStatusChanged = nullptr;
    membership_.onMessage = nullptr;
    membership_.onRenamed = nullptr;
    membership_.onLeft = nullptr;
}

void MembershipChannel::statusChanged()
{
    // Renewed before the callback, since a listener that asks for status() or description() must
    // get the new state.
    status_ = statusOf(membership_.status(), membership_.connection().status());
    if (onStatusChanged)
        onStatusChanged();
}

bool MembershipChannel::send(std::string_view text, chat::Priority priority)
{
    return membership_.say(text, priorityOf(priority), drillWait());
}

// Builds one line from the stored status and the live connection, such as "#practice on
// irc.example.org: connection lost (timed out), trying again in 30 s".
std::string MembershipChannel::description() const
{
    irc::Connection const& connection = membership_.connection();
    std::string text = name() + " on " + connection.address().server() + ": ";
    switch (status_.state) {
    case chat::ChannelState::Connecting:
        text += "connecting";
        break;
    case chat::ChannelState::Registering:
        text += "logging in";
        break;
    case chat::ChannelState::Joining:
        text += "joining";
        break;
    case chat::ChannelState::Joined:
        text += "joined as " + nick();
        // Joined under a substitute nickname, the bot names both: the one in use and the one it
        // wants back.
        if (!connection.nickToRegain().empty())
            text += " (" + connection.nickToRegain() + " is taken; taking it back when it is free)";
        break;
    case chat::ChannelState::NotInChannel:
        text += "not in the channel";
        break;
    case chat::ChannelState::Reconnecting:
        text += "connection lost";
        break;
    case chat::ChannelState::Refused:
        text += "refused";
        break;
    }
    if (!status_.reason.empty())
        text += " (" + status_.reason + ")";
    // Only these two states show a countdown; a retrySeconds of 0 reads "trying again at once"
    // rather than "in 0 s".
    if (status_.state == chat::ChannelState::Reconnecting || status_.state == chat::ChannelState::NotInChannel)
        text += status_.retrySeconds > 0 ? ", trying again in " + std::to_string(status_.retrySeconds) + " s"
                                         : ", trying again at once";
    if (connection.unverified())
        text += "; its certificate is not checked";
    return text;
}

} // namespace net
