#pragma once

// One channel on a connection: joining it (with its key), being kicked, banned or
// refused and saying why in words, rejoining, and the channel's messages. Until the
// connection is registered the channel shows how the connection stands.

#include "channel.h"
#include "connection.h"
#include "outbox.h"
#include "timing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irc {

// How a member stands in a channel: an operator holds 'o' or a mode above it (such as
// an owner's 'q'), a voiced member any lower one ('v', or a half-operator's 'h').
enum class MemberRank { Member, Voiced, Operator };

class ChannelMembership final : public chat::Channel {
public:
    // Joins `name` as soon as the connection can, at once when it is registered
    // already; going, it leaves the channel. It must go before `connection`.
    ChannelMembership(Connection& connection, std::string name, std::string key = {});
    ~ChannelMembership() override;
    ChannelMembership(ChannelMembership const&) = delete;
    ChannelMembership& operator=(ChannelMembership const&) = delete;

    std::string const& name() const override { return name_; }
    chat::ChannelStatus const& status() const override { return status_; }
    std::string description() const override;
    std::string const& nick() const override { return connection_.nick(); }
    bool sameNick(std::string_view a, std::string_view b) const override { return connection_.sameName(a, b); }
    // By the modes the server has told of since the bot joined; a member it has not
    // seen is a plain member.
    MemberRank rankOf(std::string_view nick) const;
    // Whether the server has told of `nick` in the channel since the bot joined.
    bool hasMember(std::string_view nick) const;
    // The account `nick` is logged in to, where the server tells accounts: empty when
    // it has told of none for the member; unset where the server tells no accounts.
    std::optional<std::string> accountOf(std::string_view nick) const;
    // A NOTICE on the channel's share of the outbox; never to a channel or a list.
    bool tell(std::string_view nick, std::string_view text) override;
    // Whether the bot has asked to join on the connection as it stands: its JOIN is
    // on its way or answered, or the channel was refused before one could go.
    bool joinAsked() const { return joinAsked_; }

protected:
    bool send(std::string_view text, chat::Priority priority) override;

private:
    friend class Connection;

    // What the connection tells its channels.
    void connectionChanged();
    void greeted();
    void joined();
    void left(std::string reason);
    void refused(int code);
    void invited();
    void cannotSpeak();
    void received(chat::ChannelMessage const& message);
    void renamed();
    void memberRenamed(std::string const& from, std::string const& to);
    void namesListed(std::string_view names);
    void memberJoined(std::string_view nick, std::optional<std::string> account);
    void memberAccount(std::string_view nick, std::optional<std::string> account);
    // A member parted or was kicked; one that quit, where the channel knew it.
    void memberParted(std::string_view nick);
    void memberQuit(std::string_view nick);
    void memberLeft(std::string_view nick);
    void modesChanged(Message const& message);
    // Whether the server may count the bot in the channel (it asked to join on this
    // connection and was not turned away), so that leaving takes a PART.
    bool mayBeIn() const
    {
        return joinAsked_ &&
            (status_.state == chat::ChannelState::Joined || status_.state == chat::ChannelState::Joining);
    }

    // Queues `text` in lines of `command` to `target`, as many as it takes.
    bool queue(std::string_view command, std::string_view target, std::string_view text, chat::Priority priority);
    void join();
    void refuse(std::string reason);
    void retryIn(std::string reason);
    void setStatus(chat::ChannelState state, std::string reason = {}, int retrySeconds = 0);

    Connection& connection_;
    std::string name_;
    std::string key_;
    Outbox::ChannelId id_;
    core::Alarm retry_;
    chat::ChannelStatus status_;
    bool joinAsked_ = false;
    int rejoins_ = 0;
    core::Time joinedAt_{};
    // The members the server told of, with the member modes each holds. One who
    // leaves is forgotten, so that whoever takes the name next holds nothing.
    struct Member {
        std::string nick;
        std::string modes;
        // Unset until the server tells; empty for none.
        std::optional<std::string> account;
    };
    std::vector<Member> members_;
    Member* memberNamed(std::string_view nick);
    Member const* memberNamed(std::string_view nick) const;
};

} // namespace irc
