#pragma once

// The seam between a drill and a chat channel, on the bot's membership of an IRC
// channel: what the members say, what the drill says with the priority of its line,
// and how the membership and its connection stand, as one status and in words.

#include "channel.h"
#include "membership.h"

namespace net {

class MembershipChannel final : public chat::Channel {
public:
    // `membership` must outlive the channel; its callbacks are the channel's from now
    // on.
    explicit MembershipChannel(irc::Membership& membership);
    ~MembershipChannel() override;
    MembershipChannel(MembershipChannel const&) = delete;
    MembershipChannel& operator=(MembershipChannel const&) = delete;

    std::string const& name() const override { return membership_.name(); }
    // The connection's status while the channel waits for it, else the channel's own.
    chat::ChannelStatus const& status() const override { return status_; }
    std::string description() const override;
    std::string const& nick() const override { return membership_.connection().nick(); }
    bool sameNick(std::string_view a, std::string_view b) const override
    {
        return membership_.connection().sameName(a, b);
    }
    bool tell(std::string_view nick, std::string_view text) override { return membership_.tell(nick, text); }

    irc::Membership& membership() { return membership_; }

protected:
    bool send(std::string_view text, chat::Priority priority) override;

private:
    void statusChanged();

    irc::Membership& membership_;
    chat::ChannelStatus status_;
};

// The status a drill's channel shows of a membership and its connection.
chat::ChannelStatus statusOf(irc::MembershipStatus const& membership, irc::ConnectionStatus const& connection);
// A message as the drill's channel hands it on.
chat::ChannelMessage messageOf(irc::ChatMessage const& message);

} // namespace net
