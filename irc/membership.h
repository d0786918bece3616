#pragma once

// One channel on a connection: joining it (with its key), being kicked, banned or
// refused and saying why in words, rejoining, the members and the channel's messages.
// Its status is its own; until the connection is registered it waits for it, and
// the connection's status says why.

#include "chat_message.h"
#include "connection.h"
#include "outbox.h"
#include "timing.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irc {

// How a member stands in a channel: an operator holds 'o' or a mode above it (such as
// an owner's 'q'), a voiced member any lower one ('v', or a half-operator's 'h').
enum class MemberRank { Member, Voiced, Operator };

// How the bot stands in a channel, apart from how its connection stands.
enum class MembershipState {
    // The connection is not logged in: the channel waits for it.
    Waiting,
    // Logged in and asking to join.
    Joining,
    // In the channel: what is said reaches it.
    Joined,
    // Not in the channel (kicked, or the channel full for now); it asks to join again
    // after `retrySeconds`.
    NotInChannel,
    // Refused for good (banned, invite only, wrong key, ...): it tries no more on its
    // own, though an invitation still brings it in.
    Refused,
};

struct MembershipStatus {
    MembershipState state = MembershipState::Waiting;
    // Why, in words for a caption, such as "banned from the channel"; empty when
    // nothing needs saying.
    std::string reason;
    int retrySeconds = 0;

    bool inChannel() const { return state == MembershipState::Joined; }
};

class Membership final {
public:
    // Joins `name` as soon as the connection can, at once when it is registered
    // already; going, it leaves the channel. It must go before `connection`.
    Membership(Connection& connection, std::string name, std::string key = {});
    ~Membership();
    Membership(Membership const&) = delete;
    Membership& operator=(Membership const&) = delete;

    // Such as "#practice".
    std::string const& name() const { return name_; }
    MembershipStatus const& status() const { return status_; }
    Connection const& connection() const { return connection_; }
    // By the modes the server has told of since the bot joined; a member it has not
    // seen is a plain member.
    MemberRank rankOf(std::string_view nick) const;
    // Whether the server has told of `nick` in the channel since the bot joined.
    bool hasMember(std::string_view nick) const;
    // The account `nick` is logged in to, where the server tells accounts: empty when
    // it has told of none for the member; unset where the server tells no accounts.
    std::optional<std::string> accountOf(std::string_view nick) const;
    // Says `text` to the channel in as many PRIVMSG lines as it takes, and tells
    // whether any will go: only while the bot is in the channel. A drill line waits
    // `longestWait` at most, when given, and is dropped rather than sent later.
    bool say(
        std::string_view text, Priority priority, std::optional<std::chrono::milliseconds> longestWait = std::nullopt);
    // A NOTICE on the channel's share of the outbox; never to a channel or a list.
    bool tell(std::string_view nick, std::string_view text);
    // Whether the bot has asked to join on the connection as it stands: its JOIN is
    // on its way or answered, or the channel was refused before one could go.
    bool joinAsked() const { return joinAsked_; }

    // What is said in the channel while the bot is in it.
    std::function<void(ChatMessage const&)> onMessage;
    // After every change of `status()`, of the connection's status, and of the bot's
    // nickname.
    std::function<void()> onStatusChanged;
    // A member of the channel other than the bot goes by a new nickname.
    std::function<void(std::string const& from, std::string const& to)> onRenamed;
    // A member of the channel other than the bot has left it: parted, quit or kicked.
    std::function<void(std::string const& nick)> onLeft;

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
    void received(ChatMessage const& message);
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
        return joinAsked_ && (status_.state == MembershipState::Joined || status_.state == MembershipState::Joining);
    }

    // Queues `text` in lines of `command` to `target`, as many as it takes.
    bool queue(std::string_view command, std::string_view target, std::string_view text, Priority priority,
        std::optional<std::chrono::milliseconds> longestWait);
    void join();
    void refuse(std::string reason);
    void retryIn(std::string reason);
    // Tells whether the status changed, and said so.
    bool setStatus(MembershipState state, std::string reason = {}, int retrySeconds = 0);

    Connection& connection_;
    std::string name_;
    std::string key_;
    Outbox::ChannelId id_;
    core::Alarm retry_;
    MembershipStatus status_;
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
