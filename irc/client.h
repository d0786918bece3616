#pragma once

// The IRC client that joins a practice window to a channel: registration, nickname
// fallback, joining, keeping the connection alive and coming back after any loss,
// all on the scheduler's clock and through its one door.

#include "casemapping.h"
#include "channel.h"
#include "environment.h"
#include "line_reader.h"
#include "message.h"
#include "outbox.h"
#include "secret.h"
#include "timing.h"
#include "transport.h"
#include "url.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace irc {

struct ClientConfig {
    ChannelAddress address;
    // Over TLS, accept a certificate that does not verify.
    bool insecure = false;
    // The channel's key; empty for none.
    std::string key;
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
};

// What makes a configuration unusable, in words for the user, or nothing.
std::string configProblem(ClientConfig const& config);

class IrcClient final : public chat::Channel {
public:
    // How long a connection may take to open, and the server to answer CAP LS.
    static constexpr std::chrono::seconds kConnectTimeout{30};
    static constexpr std::chrono::seconds kCapTimeout{5};
    // From the connection's opening to the server's welcome.
    static constexpr std::chrono::seconds kRegistrationTimeout{60};
    // After the welcome, how long to wait for the end of the greeting before joining.
    static constexpr std::chrono::seconds kJoinAfterWelcome{10};
    // A server silent this long gets a PING, and one that stays silent this much
    // longer is taken for lost.
    static constexpr std::chrono::seconds kQuietBeforePing{60};
    static constexpr std::chrono::seconds kPongTimeout{30};
    // Retries wait from 1 s, doubling, up to this.
    static constexpr std::chrono::seconds kLongestRetry{60};
    static constexpr int kMaxNickTries = 30;

    // `transport` and `random` (for the jitter of the retries) must outlive the
    // client. Nothing happens until `start`.
    IrcClient(core::Scheduler& scheduler, Transport& transport, core::RandomSource& random, ClientConfig config);
    ~IrcClient() override;
    IrcClient(IrcClient const&) = delete;
    IrcClient& operator=(IrcClient const&) = delete;

    // Connects, registers and joins.
    void start();
    // Says goodbye to the server and closes; the client tries no more.
    void stop();

    std::string const& name() const override { return config_.address.channel; }
    chat::ChannelStatus const& status() const override { return status_; }
    std::string description() const override;
    std::string const& nick() const override { return nick_; }
    bool sameNick(std::string_view a, std::string_view b) const override;
    bool say(std::string_view text) override;

    CaseMapping caseMapping() const { return caseMapping_; }
    // Lines from the server dropped as too long or malformed, and the bot's own chat
    // lines dropped as too late.
    std::size_t droppedIncoming() const { return reader_.dropped(); }
    std::size_t droppedOutgoing() const { return outbox_.droppedChat(); }
    std::size_t waitingOutgoing() const { return outbox_.waiting(); }

    // The wait before retry number `attempt` (0 first): between half of and the whole
    // of 1 s doubled `attempt` times and at most 60 s, never under 1 s; `draw` in
    // [0, 1) picks where.
    static std::chrono::milliseconds retryDelay(int attempt, double draw);

private:
    enum class Phase { Idle, Connecting, Capabilities, Authenticating, Registering, Registered, Stopped };

    // Transport events.
    void connected();
    void received(std::string_view bytes);
    void lost(std::string const& reason);
    void handle(Message const& message);

    // Registration.
    void capabilities(Message const& message);
    void finishCapabilities();
    void authenticate(Message const& message);
    void sendNick();
    void nickRefused(Message const& message);
    void welcomed(Message const& message);
    void supported(Message const& message);

    // The channel.
    void join();
    void joined(Message const& message);
    void left(std::string reason);
    void joinRefused(Message const& message);
    void privateMessage(Message const& message);
    bool isOurChannel(std::string_view target) const;
    bool isUs(std::string_view nick) const;

    // The connection.
    void connect();
    void checkQuiet();
    void drop(std::string const& reason);
    void refuse(std::string reason, bool closing);
    void scheduleReconnect(std::string reason);
    void closeConnection();
    void sendLine(std::string const& line);
    void setStatus(chat::ChannelState state, std::string reason = {}, int retrySeconds = 0);
    std::size_t chatBudget() const;

    core::Scheduler& scheduler_;
    Transport& transport_;
    core::RandomSource& random_;
    ClientConfig config_;
    Outbox outbox_;
    LineReader reader_;
    core::Alarm timeout_;
    core::Alarm registrationTimeout_;
    core::Alarm keepalive_;
    core::Alarm retry_;

    Phase phase_ = Phase::Idle;
    chat::ChannelStatus status_;
    // Counts connections, so that lines of a closed one are not read on.
    std::uint64_t connection_ = 0;
    std::string nick_;
    std::string nickBase_;
    std::size_t nickLimit_;
    int nickTry_ = 0;
    std::string capabilityList_;
    bool joinAsked_ = false;
    // "nick!user@host" as the server relays the bot's lines, once it is known.
    std::string ownSource_;
    std::string lastError_;
    CaseMapping caseMapping_ = CaseMapping::Rfc1459;
    std::string channelTypes_ = "#&";
    std::size_t channelLength_ = 0;
    // The NICKLEN of the server, learned on an earlier connection; 0 while unknown.
    std::size_t serverNickLength_ = 0;
    int reconnects_ = 0;
    int rejoins_ = 0;
    core::Time lastHeard_{};
    core::Time joinedAt_{};
    std::optional<core::Time> pingSentAt_;
};

} // namespace irc
