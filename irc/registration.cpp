#include "registration.h"

#include "connection.h"
#include "nick.h"
#include "numerics.h"
#include "sasl.h"

#include <limits>

namespace irc {

namespace {

// The capabilities by which the server tells members' accounts.
constexpr std::string_view kAccountTag = "account-tag";
constexpr std::string_view kExtendedJoin = "extended-join";
constexpr std::string_view kAccountNotify = "account-notify";
// The server echoes each line the bot says, as the proof that it read it.
constexpr std::string_view kEchoMessage = "echo-message";

// Calls `each` with the name of every capability of a CAP list, its value and any
// "-" that takes it away cut off.
template <class Each> void forEachCapability(std::string_view list, Each&& each)
{
    while (!list.empty()) {
        std::size_t const end = list.find(' ');
        std::string_view token = list.substr(0, end);
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        bool const removed = token.starts_with('-');
        if (removed)
            token.remove_prefix(1);
        if (!token.empty())
            each(token.substr(0, token.find('=')), removed);
    }
}

} // namespace

Registration::Registration(
    ConnectionConfig const& config, ServerSupport& support, std::string& nick, std::string& nickInUse, Send send)
    : config_(config), support_(support), nick_(nick), nickInUse_(nickInUse), send_(std::move(send))
{
}

void Registration::reset(int fallbackFrom)
{
    fallbackFrom_ = fallbackFrom;
    nickBase_ = protocolNick(config_.nick);
    nick_ = nickBase_;
    nickLimit_ = support_.nickLength > 0 ? support_.nickLength : std::numeric_limits<std::size_t>::max();
    nickTry_ = 0;
    // The nickname it stands for after a collision, to take back.
    nickInUse_ = fallbackFrom_ > 0 ? nickBase_ : std::string();
    capabilityList_.clear();
    step_ = Step::Done;
}

void Registration::begin()
{
    step_ = Step::Capabilities;
    send_(formatLine("CAP", {"LS", "302"}));
}

void Registration::capabilities(Message const& message, bool registered)
{
    std::string const& sub = message.param(1);
    if (sub == "LS" && step_ == Step::Capabilities) {
        // "CAP * LS * :..." is continued on the next line; the last one has no "*".
        bool const more = message.params.size() >= 4 && message.param(2) == "*";
        std::string const& list = message.params.back();
        if (capabilityList_.size() + list.size() < 8192)
            capabilityList_ += " " + list;
        if (!more)
            finishCapabilities();
    } else if (sub == "ACK" || sub == "NAK") {
        capabilitiesGranted(message.params.back(), sub == "ACK");
    } else if (sub == "NEW" && registered) {
        requestCapabilities(message.params.back());
    } else if (sub == "DEL") {
        capabilitiesGranted(message.params.back(), false);
    }
}

void Registration::requestCapabilities(std::string_view offered)
{
    std::string wanted;
    bool echo = false;
    forEachCapability(offered, [&](std::string_view name, bool) {
        if ((name == kAccountTag || name == kExtendedJoin || name == kAccountNotify) &&
            wanted.find(name) == std::string::npos)
            wanted += (wanted.empty() ? "" : " ") + std::string(name);
        echo = echo || name == kEchoMessage;
    });
    // Each asked apart from SASL and from the other, since a server grants all of a
    // request or none: one refusing them still logs the bot in.
    if (!wanted.empty())
        send_(formatLine("CAP", {"REQ", wanted}));
    if (echo && !support_.granted.echoMessage)
        send_(formatLine("CAP", {"REQ", kEchoMessage}));
}

void Registration::capabilitiesGranted(std::string_view list, bool granted)
{
    forEachCapability(list, [&](std::string_view name, bool removed) {
        bool const on = granted && !removed;
        ServerSupport::Capabilities& capabilities = support_.granted;
        if (name == kAccountTag)
            capabilities.accountTag = on;
        else if (name == kExtendedJoin)
            capabilities.extendedJoin = on;
        else if (name == kAccountNotify)
            capabilities.accountNotify = on;
        else if (name == kEchoMessage)
            capabilities.echoMessage = on;
        else if (name == "sasl" && step_ == Step::Authenticating) {
            if (on)
                send_(formatLine("AUTHENTICATE", {"PLAIN"}));
            else if (onRefused)
                onRefused("the server would not log the bot in with SASL");
        }
    });
}

void Registration::finishCapabilities()
{
    if (step_ != Step::Capabilities)
        return;
    if (onListed)
        onListed();
    bool const offersPlain = offersSaslPlain(capabilityList_);
    requestCapabilities(capabilityList_);
    capabilityList_.clear();
    if (!config_.password.empty() && offersPlain) {
        step_ = Step::Authenticating;
        send_(formatLine("CAP", {"REQ", "sasl"}));
        sendNick();
        send_(formatLine("USER", {config_.user, "0", "*", config_.realName}));
        return;
    }
    step_ = Step::Registering;
    if (!config_.password.empty())
        send_(formatLine("PASS", {config_.password.reveal()}));
    sendNick();
    send_(formatLine("USER", {config_.user, "0", "*", config_.realName}));
    send_(formatLine("CAP", {"END"}));
}

void Registration::authenticate(Message const& message)
{
    if (step_ != Step::Authenticating || message.param(0) != "+")
        return;
    std::string const account = config_.account.empty() ? protocolNick(config_.nick) : config_.account;
    for (std::string const& piece : saslPlainPieces(account, config_.password))
        send_(formatLine("AUTHENTICATE", {piece}));
}

void Registration::saslAnswered(int code)
{
    if (step_ != Step::Authenticating)
        return;
    if (code == RPL_SASLSUCCESS) {
        step_ = Step::Registering;
        send_(formatLine("CAP", {"END"}));
    } else if (onRefused) {
        onRefused("the server refused the login (SASL)");
    }
}

void Registration::sendNick()
{
    nick_ = numberedNick(nickBase_, fallbackFrom_ + nickTry_, nickLimit_);
    send_(formatLine("NICK", {nick_}));
}

void Registration::nickRefused(int code)
{
    if (!loggingIn())
        return;
    if (code == ERR_ERRONEUSNICKNAME) {
        // An erroneous nickname: first one no longer than every server allows, then
        // one of the plainest characters, then the plain fallback.
        if (nick_.size() > kShortestNickLimit && nickLimit_ > kShortestNickLimit) {
            nickLimit_ = kShortestNickLimit;
        } else if (plainNick(nickBase_) != nickBase_) {
            nickBase_ = plainNick(nickBase_);
        } else if (nickBase_ != plainNick("")) {
            nickBase_ = plainNick("");
        } else {
            if (onFailed)
                onFailed("the server accepts no nickname the bot tries");
            return;
        }
    } else {
        // Its own nickname held, the bot takes it back once it is free.
        if (nickTry_ == 0 && fallbackFrom_ == 0)
            nickInUse_ = nick_;
        if (++nickTry_ > kMaxNickTries) {
            if (onFailed)
                onFailed("every nickname the bot tried is in use");
            return;
        }
    }
    sendNick();
}

} // namespace irc
