#pragma once

// Logging in to a server, as the bot does on every connection: CAP LS and the
// capabilities it uses (asked apart, so that a server refusing them still logs it in),
// SASL PLAIN where the server offers it and there is a password, else the password as
// the server's, then NICK and USER, and the fallbacks when the server refuses a
// nickname, until the server welcomes the bot. What the server grants, at the login or
// later, goes into its ServerSupport.

#include "message.h"
#include "secret.h"
#include "server_support.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace irc {

struct ConnectionConfig;

class Registration {
public:
    static constexpr int kMaxNickTries = 30;

    // A line to the server, at once.
    using Send = std::function<void(std::string line)>;

    // The login of `config` on a connection; `nick` is the connection's nickname,
    // which the login sets to each one it asks for, and `nickInUse` the nickname the bot
    // asked for first where the server said it is in use (and so to take back later).
    // All of them outlive the registration.
    Registration(
        ConnectionConfig const& config, ServerSupport& support, std::string& nick, std::string& nickInUse, Send send);

    // A new connection is opening: the first nickname it asks for is its own, or the
    // numbered fallback `fallbackFrom` after a collision (0 for its own).
    void reset(int fallbackFrom);
    // The connection is open: the login begins with CAP LS.
    void begin();
    // The server welcomed the bot: the login is over.
    void end() { step_ = Step::Done; }
    bool loggingIn() const { return step_ != Step::Done; }
    // Whether the bot waits for the server's list of capabilities.
    bool listing() const { return step_ == Step::Capabilities; }

    // What the server says of the login.
    void capabilities(Message const& message, bool registered);
    // The server took too long to list its capabilities, or knows no CAP: the login
    // goes on without them.
    void finishCapabilities();
    void authenticate(Message const& message);
    void saslAnswered(int code);
    void nickRefused(int code);

    // The capabilities are listed, or no longer waited for.
    std::function<void()> onListed;
    // The server will not log the bot in, for a reason that trying again does not cure.
    std::function<void(std::string reason)> onRefused;
    // The login failed for now, such as when every nickname tried was taken.
    std::function<void(std::string reason)> onFailed;

private:
    enum class Step { Capabilities, Authenticating, Registering, Done };

    // Asks for those of the capabilities in `offered` that the bot uses: those that tell
    // members' accounts, and echo-message.
    void requestCapabilities(std::string_view offered);
    void capabilitiesGranted(std::string_view list, bool granted);
    void sendNick();

    ConnectionConfig const& config_;
    ServerSupport& support_;
    std::string& nick_;
    std::string& nickInUse_;
    Send send_;
    Step step_ = Step::Done;
    std::string capabilityList_;
    std::string nickBase_;
    std::size_t nickLimit_ = 0;
    int nickTry_ = 0;
    int fallbackFrom_ = 0;
};

} // namespace irc
