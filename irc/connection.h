#pragma once

// The bot's connection to one server: its login (registration.h), keeping the
// connection alive and coming back after any loss, taking its own nickname back, the
// outbox and its rate limit, and what the server supports. It holds any number of
// channel memberships, each with its own state, all on the scheduler's clock and
// through its one door.

#include "chat_message.h"
#include "environment.h"
#include "line_reader.h"
#include "message.h"
#include "nick_regain.h"
#include "outbox.h"
#include "registration.h"
#include "secret.h"
#include "server_support.h"
#include "server_watch.h"
#include "timing.h"
#include "transport.h"
#include "url.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irc {

class Membership;

// How a connection stands.
enum class ConnectionState {
    // Opening the connection to the server.
    Connecting,
    // Connected and logging in.
    Registering,
    // Logged in: its channels join.
    Registered,
    // The connection was lost or could not be made; it tries again after
    // `retrySeconds`.
    Reconnecting,
    // Refused for good (banned, a wrong password, a certificate that does not
    // verify, ...): it tries no more on its own.
    Refused,
};

struct ConnectionStatus {
    ConnectionState state = ConnectionState::Connecting;
    // Why, in words for a caption, such as "the server stopped answering"; empty when
    // nothing needs saying.
    std::string reason;
    int retrySeconds = 0;
};

// How the bot connects to a server, besides the server's address.
struct ConnectionConfig {
    // Over TLS, accept a certificate that does not verify.
    bool insecure = false;
    // The nickname asked for; the server may give a shorter or numbered one.
    std::string nick;
    std::string user = "practice";
    std::string realName = "Practice suite";
    // Logs in with SASL PLAIN when the server offers it, and is sent as the server
    // password otherwise; empty for none.
    Secret password;
    // The SASL account; the nickname when empty.
    std::string account;
    RateLimit rate;
    Keepalive keepalive;
    // Standing under another nickname because its own was taken, the bot asks this
    // often whether its own is free again, on a server that does not offer MONITOR.
    std::chrono::milliseconds nickCheck{std::chrono::seconds(60)};
};

class Connection final {
public:
    // How long a connection may take to open, and the server to answer CAP LS.
    static constexpr std::chrono::seconds kConnectTimeout{30};
    static constexpr std::chrono::seconds kCapTimeout{5};
    // From the connection's opening to the server's welcome.
    static constexpr std::chrono::seconds kRegistrationTimeout{60};
    // After the welcome, how long to wait for the end of the greeting before joining.
    static constexpr std::chrono::seconds kJoinAfterWelcome{10};
    // Killed for a nickname collision, the bot comes back at once under a fallback
    // drawn at random, this many times in a row; then it waits as after any loss.
    static constexpr int kMaxQuickCollisions = 5;

    // `transport` and `random` (for the jitter of the retries) must outlive the
    // connection, and every membership must go before it. Nothing happens until
    // `start`.
    Connection(core::Scheduler& scheduler, Transport& transport, core::RandomSource& random, ServerAddress address,
        ConnectionConfig config);
    ~Connection();
    Connection(Connection const&) = delete;
    Connection& operator=(Connection const&) = delete;

    // Connects, registers, and joins every channel on it.
    void start();
    // Says goodbye to the server and closes; the connection tries no more.
    void stop();

    ServerAddress const& address() const { return address_; }
    // Whether a TLS server's certificate goes unchecked.
    bool unverified() const { return address_.tls && config_.insecure; }
    ConnectionStatus const& status() const { return status_; }
    // The bot's own nickname: the one it asked for until the server has given one.
    std::string const& nick() const { return nick_; }
    // The nickname the bot asked for while another holds it and the bot waits to take
    // it back; empty otherwise.
    std::string const& nickToRegain() const { return nickRegain_.wanted(); }
    ServerSupport const& support() const { return support_; }
    // Whether two nicknames or channel names are the same by the server's rule.
    bool sameName(std::string_view a, std::string_view b) const;

    // Lines from the server dropped as too long or malformed; lines of the channels
    // dropped as too late; lines waiting for the rate limit, with the JOIN of each
    // channel that waits for the end of the turn counted as a line.
    std::size_t droppedIncoming() const { return reader_.dropped(); }
    std::size_t droppedOutgoing() const { return outbox_.dropped(); }
    std::size_t waitingOutgoing() const { return outbox_.waiting() + joinsAsked_.size(); }

    // A private message to the bot, read as a channel's messages are.
    std::function<void(ChatMessage const&)> onPrivateMessage;
    // After every change of `status()`, once for the connection however many
    // channels it holds.
    std::function<void()> onStatusChanged;

private:
    friend class Membership;

    enum class Phase { Idle, Connecting, LoggingIn, Registered, Stopped };

    // For the memberships.
    Outbox::ChannelId add(Membership& membership);
    void remove(Membership& membership);
    bool registered() const { return phase_ == Phase::Registered; }
    bool greeted() const { return registered() && greeted_; }
    // Asks for the channel's JOIN. The channels that ask in the same turn of the event
    // loop go together, in as few lines as the server takes.
    void askToJoin(Membership& membership);
    void sendJoins();
    bool sendText(Outbox::ChannelId channel, Priority priority, std::string line, std::optional<core::Time> maxWait);
    void forgetText(Outbox::ChannelId channel) { outbox_.forget(channel); }
    // The longest text of a PRIVMSG to `target` that the server can relay whole.
    std::size_t textBudget(std::string_view target) const;
    void noteJoined() { reconnects_ = 0; }

    // Transport events.
    void connected();
    void received(std::string_view bytes);
    void lost(std::string const& reason);
    void handle(Message const& message);
    void numeric(Message const& message);

    // The end of the login.
    void welcomed(Message const& message);
    void greet();

    // What concerns the channels.
    Membership* member(std::string_view channel) const;
    void joined(Message const& message);
    void kicked(Message const& message);
    void parted(Message const& message);
    void renamed(Message const& message);
    void accountChanged(Message const& message);
    // The account of the sender of `message` as the server tells it, by its tag or as
    // `channel` (or any channel, for a private message) knows the member.
    std::optional<std::string> accountOf(Message const& message, Membership const* channel) const;
    void privateMessage(Message const& message);
    bool isUs(std::string_view nick) const;
    template <class Each> void forEachMember(Each&& each);

    // The connection.
    void connect();
    void drop(std::string const& reason);
    void refuse(std::string reason);
    void scheduleReconnect(std::string reason, bool atOnce = false);
    // A connection given up is reset; one ended on purpose or by the server closes.
    enum class Ending { Close, Reset };
    void closeConnection(Ending ending = Ending::Close);
    void setStatus(ConnectionState state, std::string reason = {}, int retrySeconds = 0);

    core::Scheduler& scheduler_;
    Transport& transport_;
    core::RandomSource& random_;
    ServerAddress address_;
    ConnectionConfig config_;
    Outbox outbox_;
    LineReader reader_;
    core::Alarm timeout_;
    core::Alarm registrationTimeout_;
    ServerWatch watch_;
    core::Alarm retry_;
    NickRegain nickRegain_;
    std::vector<Membership*> members_;
    // The channels whose JOIN waits for the end of this turn.
    std::vector<Membership*> joinsAsked_;
    core::Alarm joinsDue_;
    Outbox::ChannelId lastId_ = 0;

    Phase phase_ = Phase::Idle;
    ConnectionStatus status_;
    // Counts connections, so that lines of a closed one are not read on.
    std::uint64_t connection_ = 0;
    std::string nick_;
    // Registered and through the greeting (or done waiting for it): channels join.
    bool greeted_ = false;
    // "nick!user@host" as the server relays the bot's lines, once it is known.
    std::string ownSource_;
    std::string lastError_;
    // Its NICKLEN outlasts a connection: the first nickname tried on the next one fits.
    ServerSupport support_;
    int reconnects_ = 0;
    // Whether anything came on this connection yet.
    bool heardAny_ = false;
    // The nickname asked for when the server said it was in use.
    std::string nickInUse_;
    // Nickname collisions since the bot last stood under its own nickname, and the
    // number of the first fallback the next connection tries (0: its own nickname).
    int collisions_ = 0;
    bool collided_ = false;
    // Whether the last login was closed without a word, with no welcome since.
    bool closedLoginSilently_ = false;
    int fallbackFrom_ = 0;
    Registration registration_;
};

} // namespace irc
