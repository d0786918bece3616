#pragma once

// The practice window's one seam to a real chat channel, with no toolkit and no
// protocol behind it: what arrives, what to say, and how the connection stands.
// Every callback runs through the scheduler's one door, one dispatch for each line
// from the server, so the watchers settle after each.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace chat {

// A message to the channel. The nickname is spelled as the server spells it; the
// text has its formatting codes stripped, and an action ("/me waves") is its text.
struct ChannelMessage {
    std::string nick;
    std::string text;
    bool action = false;
    // The account the sender is logged in to, where the server tells accounts: empty
    // for none (or none known); unset where the server tells no accounts at all.
    std::optional<std::string> account;
    // Where the sender is connected from, as "user@host"; empty where the server did
    // not say. It stays the same through a change of nickname.
    std::string userHost;
};

enum class ChannelState {
    // Opening the connection to the server.
    Connecting,
    // Connected and logging in.
    Registering,
    // Logged in and asking to join.
    Joining,
    // In the channel: what is said reaches it.
    Joined,
    // Connected but not in the channel (kicked, or the channel full for now); it
    // asks to join again after `retrySeconds`.
    NotInChannel,
    // The connection was lost or could not be made; it tries again after
    // `retrySeconds`.
    Reconnecting,
    // Refused for good (banned, invite only, wrong key, a certificate that does not
    // verify, ...): it tries no more on its own.
    Refused,
};

struct ChannelStatus {
    ChannelState state = ChannelState::Connecting;
    // Why, in words for a caption, such as "banned from the channel"; empty when
    // nothing needs saying.
    std::string reason;
    int retrySeconds = 0;

    bool inChannel() const { return state == ChannelState::Joined; }
};

// What a line said to a channel is, for the order in which lines wait to go out: the
// referee's verdicts first, then the drill's other lines (its scripted player's
// moves), then the host's own chat, so that neither moves nor chatter hold back a
// verdict.
enum class Priority { Verdict, Drill, Chat };

class Channel {
public:
    virtual ~Channel() = default;

    // Such as "#practice".
    virtual std::string const& name() const = 0;
    virtual ChannelStatus const& status() const = 0;
    // The channel, its server and the state in words for a window's caption, such as
    // "#practice on irc.example.org: joined as Wisket".
    virtual std::string description() const = 0;
    // The bot's own nickname: the one it asked for until the server has given one.
    virtual std::string const& nick() const = 0;
    // Whether two nicknames name the same user, by the rule the server compares them.
    virtual bool sameNick(std::string_view a, std::string_view b) const = 0;

    // Says `text` to the channel as the bot's plain chat, and tells whether it will
    // reach the channel. While the bot is not in the channel the text is dropped, not
    // kept for later: a late verdict would mislead.
    bool say(std::string_view text, Priority priority = Priority::Drill) { return send(text, priority); }
    // Says `text` to the member `nick` alone, as the bot's chat (a NOTICE), and tells
    // whether it will go; only while the bot is in the channel.
    virtual bool tell(std::string_view nick, std::string_view text) = 0;

    // The longest that a drill's line may wait to go out, such as the drill's
    // shortest delay: a line whose turn comes later is dropped rather than said, since
    // a move or a verdict that late would mislead. Unset, drill lines wait their turn.
    void limitDrillWait(std::chrono::milliseconds longest) { drillWait_ = longest; }
    std::optional<std::chrono::milliseconds> drillWait() const { return drillWait_; }

    std::function<void(ChannelMessage const&)> onMessage;
    // After every change of `status()` or `nick()`.
    std::function<void()> onStatusChanged;
    // A member of the channel other than the bot goes by a new nickname.
    std::function<void(std::string const& from, std::string const& to)> onRenamed;
    // A member of the channel other than the bot has left it: parted, quit or kicked.
    std::function<void(std::string const& nick)> onLeft;

protected:
    // What `say` does; apart, so that its default stays in one place.
    virtual bool send(std::string_view text, Priority priority) = 0;

private:
    std::optional<std::chrono::milliseconds> drillWait_;
};

} // namespace chat
