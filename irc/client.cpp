/*
 * Drives one IRC connection as a state machine: `phase_` says how far the connection has come,
 * `status_` what the user is told. Bytes from the transport become lines in `received`, messages
 * in `handle`, and then steps of registration or of joining. Control lines and chat leave through
 * the outbox, which each closed connection empties. A failure ends in `scheduleReconnect`, which
 * waits and connects again, or in `refuse`, which waits for nothing. `timeout_` and `retry_` serve
 * several purposes in turn, so whoever arms one sets its handler first.
 */
#include "client.h"

#include "irc_text.h"
#include "nick.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace irc {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The longest user and host name a server relays a line with, for the room a line
// needs when the bot's own source is not known yet.
constexpr std::size_t kLongestUser = 10;
constexpr std::size_t kLongestHost = 63;
// SASL sends its payload in pieces of this many bytes.
constexpr std::size_t kSaslPiece = 400;

// Packs three bytes into 24 bits and writes them as four digits of six bits, with "=" for the
// digits that a short last group lacks. The single byte "M" (0x4D) gives the digits 19 and 16 and
// so "TQ==". Bytes go through unsigned char first, since a negative char would set the high bits
// of the group.
std::string base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        encoded += kDigits[(group >> 18) & 63];
        encoded += kDigits[(group >> 12) & 63];
        encoded += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        encoded += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return encoded;
}

// Rounds up, so that a wait of 1500 ms is shown as 2 s and a wait under a second is not shown as
// 0.
int secondsOf(milliseconds delay)
{
    return static_cast<int>((delay.count() + 999) / 1000);
}

// The words for a server's refusal to let the bot join, or nothing for a numeric
// that is no such refusal.
std::optional<std::string> joinRefusal(std::string_view code, bool haveKey)
{
    if (code == "403")
        return "the server has no such channel";
    if (code == "405")
        return "the bot is in too many channels";
    if (code == "471")
        return "the channel is full";
    if (code == "473")
        return "the channel is invite only";
    if (code == "474")
        return "the bot is banned from the channel";
    if (code == "475")
        return haveKey ? "the channel's key is wrong" : "the channel needs a key";
    if (code == "476" || code == "479")
        return "the server does not accept the channel's name";
    if (code == "477")
        return "the channel admits only registered nicknames";
    if (code == "489")
        return "the channel admits only connections over TLS";
    if (code == "520")
        return "the channel admits only server operators";
    return std::nullopt;
}

} // namespace

// An empty result means the configuration can be used. A space would end the key's parameter in
// the JOIN line and a comma would start a second key, so neither can be part of one. The
// constructor does not call this.
std::string configProblem(ClientConfig const& config)
{
    for (char c : config.key)
        if (c == ' ' || c == ',' || static_cast<unsigned char>(c) < 0x20)
            return "a channel key cannot hold a space, a comma or a control character";
    if (config.address.channel.empty() || config.address.host.empty())
        return "no channel to join";
    return {};
}

// The initializers lean on the order in which the members are declared: `outbox_` and `nick_` read
// `config_`, and `nickBase_` copies `nick_`. Moving those declarations in the class would read
// members that are not built yet.
IrcClient::IrcClient(core::Scheduler& scheduler, Transport& transport, core::RandomSource& random, ClientConfig config)
    : scheduler_(scheduler), transport_(transport), random_(random), config_(std::move(config)),
      outbox_(scheduler, config_.rate, [this](std::string const& line) { transport_.send(line); }), timeout_(scheduler),
      registrationTimeout_(scheduler), keepalive_(scheduler), retry_(scheduler), nick_(protocolNick(config_.nick)),
      nickBase_(nick_), nickLimit_(std::numeric_limits<std::size_t>::max())
{
    // Transport events enter through the scheduler's `dispatch`. `onReceived` is the exception,
    // because `received` dispatches each line by itself. The handlers that capture `reason` by
    // reference rely on `dispatch` running them before it returns.
    transport_.onConnected = [this] { scheduler_.dispatch([this] { connected(); }); };
    transport_.onReceived = [this](std::string_view bytes) { received(bytes); };
    transport_.onDisconnected = [this](std::string const& reason) { scheduler_.dispatch([&] { lost(reason); }); };
    transport_.onTlsError = [this](std::string const& reason) {
        scheduler_.dispatch([&] { refuse("the server's certificate was refused: " + reason, true); });
    };
    keepalive_.onFire = [this] { checkQuiet(); };
    registrationTimeout_.onFire = [this] { drop("the server did not let the bot log in"); };
}

IrcClient::~IrcClient()
{
    // The handlers go before the close, so that an event raised by closing cannot call into an
    // object that is being destroyed.
    transport_.onConnected = nullptr;
    transport_.onReceived = nullptr;
    transport_.onDisconnected = nullptr;
    transport_.onTlsError = nullptr;
    transport_.close();
}

void IrcClient::start()
{
    scheduler_.dispatch([this] {
        // A client that was stopped, or refused by the server, is in `Stopped` and not `Idle`, so
        // a later `start` leaves it as it is.
        if (phase_ == Phase::Idle)
            connect();
    });
}

void IrcClient::stop()
{
    scheduler_.dispatch([this] {
        // QUIT goes straight to the transport, because `closeConnection` empties the outbox next
        // and a queued line would be lost with it. While idle or still connecting there is no open
        // connection to say goodbye on.
        if (phase_ != Phase::Idle && phase_ != Phase::Connecting && phase_ != Phase::Stopped)
            transport_.send(formatLine("QUIT", {"practice over"}));
        closeConnection();
        retry_.cancel();
        phase_ = Phase::Stopped;
    });
}

// Builds one line from the status, such as "#practice on host: connection lost (the server did not
// answer), trying again in 4 s". The seconds are the length of the wait when it was set, not what
// is left of it.
std::string IrcClient::description() const
{
    std::string text = name() + " on " + config_.address.server() + ": ";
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
        text += "joined as " + nick_;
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
    if (status_.state == chat::ChannelState::Reconnecting || status_.state == chat::ChannelState::NotInChannel)
        text += ", trying again in " + std::to_string(status_.retrySeconds) + " s";
    if (config_.address.tls && config_.insecure)
        text += "; its certificate is not checked";
    return text;
}

bool IrcClient::sameNick(std::string_view a, std::string_view b) const
{
    return sameName(a, b, caseMapping_);
}

// Cuts the text into as many PRIVMSG lines as it needs and queues them in order. True means the
// text was queued, not that it was sent: the outbox can still drop chat, for instance when the bot
// leaves the channel.
bool IrcClient::say(std::string_view text)
{
    if (!status_.inChannel())
        return false;
    std::string plain;
    // Input is capped before the copy, which bounds the work for a huge text. CR and LF would end
    // the line early and let the rest be read as another command, and NUL is not allowed in an IRC
    // message, so all three are left out.
    for (char c : text.substr(0, Outbox::kMaxChat * kMaxLineBytes))
        if (c != '\r' && c != '\n' && c != '\0')
            plain += c;
    if (plain.empty())
        return false;
    std::size_t const budget = chatBudget();
    std::string_view rest = plain;
    while (!rest.empty()) {
        std::string_view piece = utf8Prefix(rest, budget);
        // A long line breaks at its last space, where there is one in the later half.
        if (piece.size() < rest.size()) {
            // With a piece of 400 bytes, a last space at 250 ends the piece after 251 bytes, while
            // one at 150 is ignored and the piece stays at 400. The space stays with the earlier
            // piece, so no byte of the text is lost.
            std::size_t const space = piece.rfind(' ');
            if (space != std::string_view::npos && space > piece.size() / 2)
                piece = piece.substr(0, space + 1);
        }
        // Takes at least one byte each round; an empty piece would leave `rest` unchanged and the
        // loop would not end.
        if (piece.empty())
            piece = rest.substr(0, 1);
        outbox_.chat(formatLine("PRIVMSG", {name(), piece}));
        rest.remove_prefix(piece.size());
    }
    return true;
}

// The shift is clamped to 6, so a large attempt count cannot overflow it. Attempt 2 has a high of
// 4000 ms and a low of 2000 ms, so a draw of 0.5 gives 3000 ms. Attempt 6 would reach 64 s and is
// cut to 60 s, for a wait of 30 to 60 s.
std::chrono::milliseconds IrcClient::retryDelay(int attempt, double draw)
{
    milliseconds const high = std::min<milliseconds>(kLongestRetry, milliseconds(1000L << std::clamp(attempt, 0, 6)));
    milliseconds const low = std::max(milliseconds(1000), high / 2);
    auto const span = static_cast<double>((high - low).count());
    return low + milliseconds(static_cast<long>(std::floor(std::clamp(draw, 0.0, 1.0) * span)));
}

// --- transport events ---

void IrcClient::connect()
{
    // Clears what belonged to the previous connection, including the limits and case rule that the
    // server announces anew in 005. `serverNickLength_` and `reconnects_` survive on purpose: the
    // first shortens the opening nickname, the second keeps the waits growing until a join
    // succeeds.
    closeConnection();
    phase_ = Phase::Connecting;
    nickBase_ = protocolNick(config_.nick);
    nick_ = nickBase_;
    nickLimit_ = serverNickLength_ > 0 ? serverNickLength_ : std::numeric_limits<std::size_t>::max();
    nickTry_ = 0;
    capabilityList_.clear();
    joinAsked_ = false;
    ownSource_.clear();
    lastError_.clear();
    caseMapping_ = CaseMapping::Rfc1459;
    channelTypes_ = "#&";
    channelLength_ = 0;
    setStatus(chat::ChannelState::Connecting);
    timeout_.onFire = [this] { drop("the server did not answer"); };
    timeout_.setIn(kConnectTimeout);
    transport_.connect({config_.address.host, config_.address.port, config_.address.tls, config_.insecure});
}

void IrcClient::connected()
{
    // A connection reported after `stop` or after the connect timeout finds another phase and is
    // ignored.
    if (phase_ != Phase::Connecting)
        return;
    phase_ = Phase::Capabilities;
    lastHeard_ = scheduler_.clock().now();
    setStatus(chat::ChannelState::Registering);
    registrationTimeout_.setIn(kRegistrationTimeout);
    // `timeout_` changes from guarding the connect to guarding the CAP answer. Silence here is not
    // a failure: a server without capabilities may not reply, so registration goes on without
    // them. `registrationTimeout_` runs beside it and limits the whole login.
    timeout_.onFire = [this] { finishCapabilities(); };
    timeout_.setIn(kCapTimeout);
    outbox_.control(formatLine("CAP", {"LS", "302"}));
}

void IrcClient::received(std::string_view bytes)
{
    if (phase_ == Phase::Idle || phase_ == Phase::Connecting || phase_ == Phase::Stopped)
        return;
    // Handling a line can close the connection, which raises `connection_`. The reader's callback
    // then returns false, so that the remaining lines of this chunk are not applied to a
    // connection that is gone.
    std::uint64_t const connection = connection_;
    reader_.feed(bytes, [&](std::string_view line) {
        scheduler_.dispatch([&] {
            // Any line counts as a sign of life, even one that does not parse, and it settles an
            // outstanding PING whether or not it is the PONG.
            lastHeard_ = scheduler_.clock().now();
            pingSentAt_.reset();
            if (std::optional<Message> const message = parse(line))
                handle(*message);
        });
        return connection == connection_;
    });
}

void IrcClient::lost(std::string const& reason)
{
    if (phase_ == Phase::Idle || phase_ == Phase::Stopped)
        return;
    // An ERROR line from the server explains the loss better than the transport's reason, so it
    // wins if one arrived on this connection.
    scheduleReconnect(lastError_.empty() ? reason : lastError_);
}

// Routes a message by its command. Commands that concern a channel or a user are compared with the
// bot's own first, since the server relays the same commands about other people. Commands without
// a branch here are ignored.
void IrcClient::handle(Message const& message)
{
    std::string const& command = message.command;
    if (command == "PING") {
        outbox_.control(formatLine("PONG", {message.param(0)}));
    } else if (command == "PRIVMSG") {
        privateMessage(message);
    } else if (command == "CAP") {
        capabilities(message);
    } else if (command == "AUTHENTICATE" || command == "903" || command == "902" || command == "904" ||
        command == "905" || command == "906" || command == "908") {
        authenticate(message);
    } else if (command == "001") {
        welcomed(message);
    } else if (command == "005") {
        supported(message);
    } else if (command == "376" || command == "422") {
        // 376 ends the greeting and 422 says there is none. By then the 005 lines have normally
        // arrived, so `join` can check the channel's name against the server's limits.
        // `joinAsked_` stops a repeated greeting from joining twice.
        if (phase_ == Phase::Registered && !joinAsked_)
            join();
    } else if (command == "432" || command == "433" || command == "436" || command == "437") {
        // 437 can be about a nickname or a channel; the second parameter tells which, and the two
        // need different answers.
        if (command == "437" && isOurChannel(message.param(1)))
            joinRefused(message);
        else
            nickRefused(message);
    } else if (command == "JOIN") {
        joined(message);
    } else if (command == "KICK") {
        if (isOurChannel(message.param(0)) && isUs(message.param(1))) {
            std::string const by(nickOf(message.source));
            std::string reason = "kicked by " + by;
            // Servers commonly fill in the kicker's nickname when no reason was given, and
            // repeating it would add nothing.
            if (!message.param(2).empty() && message.param(2) != by)
                reason += ": " + stripFormatting(decodeText(message.param(2)));
            left(reason);
        }
    } else if (command == "PART") {
        if (isOurChannel(message.param(0)) && isUs(nickOf(message.source)))
            left("made to leave the channel");
    } else if (command == "NICK") {
        if (isUs(nickOf(message.source)) && !message.param(0).empty()) {
            nick_ = message.param(0);
            if (onStatusChanged)
                onStatusChanged();
        }
    } else if (command == "INVITE") {
        // An invitation matters after a refusal, when no retry is waiting. In `NotInChannel` the
        // alarm already brings the next attempt.
        if (isOurChannel(message.param(1)) && status_.state == chat::ChannelState::Refused)
            join();
    } else if (command == "404") {
        // The bot is still in the channel, so the state stays `Joined` and only the reason
        // changes. This also keeps the queued chat, which `setStatus` drops for other states.
        if (isOurChannel(message.param(1)) && status_.state == chat::ChannelState::Joined)
            setStatus(chat::ChannelState::Joined, "the channel does not let the bot speak");
    } else if (command == "421" || command == "451") {
        // The server does not know CAP, so there is no need to sit out the rest of `kCapTimeout`.
        if (phase_ == Phase::Capabilities && message.param(1) == "CAP")
            finishCapabilities();
    } else if (command == "464") {
        refuse(config_.password.empty() ? "the server needs a password" : "the server refused the password", true);
    } else if (command == "465") {
        refuse("the bot is banned from the server", true);
    } else if (command == "ERROR") {
        // Keeps the words for `lost`, which runs when the transport reports the closing. Nothing
        // is closed here.
        lastError_ = "the server closed the connection";
        if (!message.param(0).empty())
            lastError_ += ": " + stripFormatting(decodeText(utf8Prefix(message.param(0), 200)));
    } else if (std::optional<std::string> const refusal = joinRefusal(command, !config_.key.empty())) {
        if (isOurChannel(message.param(1)))
            joinRefused(message);
    }
}

// --- registration ---

void IrcClient::capabilities(Message const& message)
{
    std::string const& sub = message.param(1);
    if (sub == "LS" && phase_ == Phase::Capabilities) {
        // "CAP * LS * :..." is continued on the next line; the last one has no "*".
        bool const more = message.params.size() >= 4 && message.param(2) == "*";
        std::string const& list = message.params.back();
        // Bounds what a server can make the client store. A part that would pass the bound is
        // skipped whole, and the last part still ends the negotiation.
        if (capabilityList_.size() + list.size() < 8192)
            capabilityList_ += " " + list;
        if (!more)
            finishCapabilities();
    } else if (sub == "ACK" && phase_ == Phase::Authenticating) {
        outbox_.control(formatLine("AUTHENTICATE", {"PLAIN"}));
    } else if (sub == "NAK" && phase_ == Phase::Authenticating) {
        refuse("the server would not log the bot in with SASL", true);
    }
}

void IrcClient::finishCapabilities()
{
    // Reached from the end of the list, from the timeout and from a server that rejects CAP. The
    // phase check lets the first of them through and stops the others, so NICK and USER open the
    // registration once.
    if (phase_ != Phase::Capabilities)
        return;
    timeout_.cancel();
    bool offersPlain = false;
    std::string_view list = capabilityList_;
    while (!list.empty()) {
        std::size_t const end = list.find(' ');
        std::string_view const token = list.substr(0, end);
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        // A server may offer "sasl" alone or with its mechanisms, as in "sasl=EXTERNAL,PLAIN". The
        // bare form names none, so PLAIN is taken as worth trying. The leading space of the
        // collected list yields an empty token, which matches nothing.
        if (token == "sasl")
            offersPlain = true;
        else if (token.substr(0, 5) == "sasl=") {
            std::string_view mechanisms = token.substr(5);
            while (!mechanisms.empty()) {
                std::size_t const comma = mechanisms.find(',');
                if (mechanisms.substr(0, comma) == "PLAIN")
                    offersPlain = true;
                mechanisms.remove_prefix(comma == std::string_view::npos ? mechanisms.size() : comma + 1);
            }
        }
    }
    capabilityList_.clear();
    if (!config_.password.empty() && offersPlain) {
        // NICK and USER are sent at once, but the server holds the welcome back until CAP END,
        // which `authenticate` sends after the login succeeds.
        phase_ = Phase::Authenticating;
        outbox_.control(formatLine("CAP", {"REQ", "sasl"}));
        sendNick();
        outbox_.control(formatLine("USER", {config_.user, "0", "*", config_.realName}));
        return;
    }
    phase_ = Phase::Registering;
    // PASS has to come before NICK and USER, because the server checks it when registration
    // completes.
    if (!config_.password.empty())
        outbox_.control(formatLine("PASS", {config_.password.reveal()}));
    sendNick();
    outbox_.control(formatLine("USER", {config_.user, "0", "*", config_.realName}));
    outbox_.control(formatLine("CAP", {"END"}));
}

void IrcClient::authenticate(Message const& message)
{
    if (phase_ != Phase::Authenticating)
        return;
    if (message.command == "AUTHENTICATE") {
        // The server's "+" asks for the payload; anything else is not a prompt this mechanism
        // answers.
        if (message.param(0) != "+")
            return;
        std::string const account = config_.account.empty() ? protocolNick(config_.nick) : config_.account;
        // The payload is account, NUL, account, NUL, password: the identity to act as, the
        // identity that logs in, and its password.
        std::string payload = account;
        payload += '\0';
        payload += account;
        payload += '\0';
        payload += config_.password.reveal();
        std::string const encoded = base64(payload);
        std::fill(payload.begin(), payload.end(), '\0');
        for (std::size_t at = 0; at < encoded.size(); at += kSaslPiece)
            outbox_.control(formatLine("AUTHENTICATE", {std::string_view(encoded).substr(at, kSaslPiece)}));
        // A piece shorter than the limit marks the end. When the length is an exact multiple, a
        // lone "+" has to do so: 300 payload bytes encode to 400 digits, which go out as one full
        // piece and then "+".
        if (encoded.size() % kSaslPiece == 0)
            outbox_.control(formatLine("AUTHENTICATE", {"+"}));
    } else if (message.command == "903") {
        phase_ = Phase::Registering;
        outbox_.control(formatLine("CAP", {"END"}));
    } else {
        // The remaining numerics routed here count as a failed login. It ends for good rather than
        // being retried, since the same password would fail again.
        refuse("the server refused the login (SASL)", true);
    }
}

void IrcClient::sendNick()
{
    // `nick_` holds the name asked for before the server has agreed to it; `welcomed` replaces it
    // with the one the server granted.
    nick_ = numberedNick(nickBase_, nickTry_, nickLimit_);
    outbox_.control(formatLine("NICK", {nick_}));
}

void IrcClient::nickRefused(Message const& message)
{
    // After the welcome the bot already has a nickname, so a refusal then changes nothing.
    if (phase_ == Phase::Registered || phase_ == Phase::Idle || phase_ == Phase::Connecting)
        return;
    if (message.command == "432") {
        // An erroneous nickname: first one no longer than every server allows, then
        // one of the plainest characters, then the plain fallback.
        if (nick_.size() > kShortestNickLimit && nickLimit_ > kShortestNickLimit) {
            // Each 432 takes one step down this ladder, and a step that would change nothing is
            // passed over, so the tries come to an end. `nickTry_` is kept, so a number already
            // reached stays in use.
            nickLimit_ = kShortestNickLimit;
        } else if (plainNick(nickBase_) != nickBase_) {
            nickBase_ = plainNick(nickBase_);
        } else if (nickBase_ != plainNick("")) {
            nickBase_ = plainNick("");
        } else {
            drop("the server accepts no nickname the bot tries");
            return;
        }
    } else if (++nickTry_ > kMaxNickTries) {
        drop("every nickname the bot tried is in use");
        return;
    }
    sendNick();
}

void IrcClient::welcomed(Message const& message)
{
    if (phase_ == Phase::Registered || phase_ == Phase::Idle || phase_ == Phase::Connecting)
        return;
    phase_ = Phase::Registered;
    registrationTimeout_.cancel();
    if (!message.param(0).empty())
        nick_ = message.param(0);
    setStatus(chat::ChannelState::Joining);
    // Joins without the end of the greeting if it does not come in time. The handler checks
    // `joinAsked_` because the greeting may have started the join already.
    timeout_.onFire = [this] {
        if (!joinAsked_)
            join();
    };
    timeout_.setIn(kJoinAfterWelcome);
    pingSentAt_.reset();
    // The quiet check starts here, so before the welcome a silent server is left to
    // `registrationTimeout_`.
    keepalive_.setAt(lastHeard_ + kQuietBeforePing);
}

void IrcClient::supported(Message const& message)
{
    // The first parameter is the bot's nickname and the last the server's words.
    for (std::size_t i = 1; i + 1 < message.params.size(); ++i) {
        std::string_view const token = message.params[i];
        std::size_t const equals = token.find('=');
        std::string_view const key = token.substr(0, equals);
        // "NICKLEN=9" splits into the key "NICKLEN" and the value "9"; a token without "=" has an
        // empty value.
        std::string_view const value = equals == std::string_view::npos ? "" : token.substr(equals + 1);
        if (key == "CASEMAPPING") {
            caseMapping_ = caseMappingNamed(value);
        } else if (key == "CHANTYPES") {
            channelTypes_ = std::string(value.substr(0, 16));
        } else if (key == "CHANNELLEN" || key == "NICKLEN") {
            std::size_t length = 0;
            auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            // An empty, non-numeric or overflowing value becomes 0, which the rest of the client
            // reads as no known limit.
            if (error != std::errc())
                length = 0;
            // The nickname length counts for the next connection, whose first try
            // then fits.
            (key == "NICKLEN" ? serverNickLength_ : channelLength_) = std::min<std::size_t>(length, 512);
        }
    }
}

// --- the channel ---

void IrcClient::join()
{
    if (phase_ != Phase::Registered)
        return;
    joinAsked_ = true;
    timeout_.cancel();
    std::string const& channel = name();
    if (channel.empty()) {
        refuse("no channel to join", false);
        return;
    }
    if (channelTypes_.find(channel.front()) == std::string::npos) {
        refuse("the server has no channels that begin with \"" + channel.substr(0, 1) + "\"", false);
        return;
    }
    if (channelLength_ > 0 && channel.size() > channelLength_) {
        refuse("the server allows channel names of at most " + std::to_string(channelLength_) + " bytes", false);
        return;
    }
    setStatus(chat::ChannelState::Joining);
    if (config_.key.empty())
        outbox_.control(formatLine("JOIN", {channel}));
    else
        outbox_.control(formatLine("JOIN", {channel, config_.key}));
}

void IrcClient::joined(Message const& message)
{
    // JOIN is also relayed for other members, so both the channel and the nickname have to match.
    if (!isOurChannel(message.param(0)) || !isUs(nickOf(message.source)))
        return;
    ownSource_ = utf8Prefix(message.source, 200);
    // The reconnect count starts over here and not at the welcome: a server that accepts the login
    // but drops the bot before it joins still gets longer waits.
    reconnects_ = 0;
    joinedAt_ = scheduler_.clock().now();
    retry_.cancel();
    setStatus(chat::ChannelState::Joined);
}

void IrcClient::left(std::string reason)
{
    // Kicked again soon after joining, the bot waits longer each time.
    if (scheduler_.clock().now() - joinedAt_ >= kLongestRetry)
        rejoins_ = 0;
    // The first removal waits 1 s, and a second one soon after the rejoin waits 1 to 2 s. After 60
    // s or more in the channel the count starts again.
    milliseconds const delay = retryDelay(rejoins_++, random_.next());
    setStatus(chat::ChannelState::NotInChannel, std::move(reason), secondsOf(delay));
    retry_.onFire = [this] { join(); };
    retry_.setIn(delay);
}

void IrcClient::joinRefused(Message const& message)
{
    // Dereferencing is valid because `handle` passes either 437 or a code for which `joinRefusal`
    // has words. A new caller must keep to that.
    std::string const reason = message.command == "437" ? std::string("the channel is unavailable for now")
                                                        : *joinRefusal(message.command, !config_.key.empty());
    // A full channel or one held for a while may let the bot in later.
    if (message.command == "471" || message.command == "437") {
        milliseconds const delay = retryDelay(rejoins_++, random_.next());
        setStatus(chat::ChannelState::NotInChannel, reason, secondsOf(delay));
        retry_.onFire = [this] { join(); };
        retry_.setIn(delay);
        return;
    }
    refuse(reason, false);
}

void IrcClient::privateMessage(Message const& message)
{
    if (!isOurChannel(message.param(0)) || status_.state != chat::ChannelState::Joined)
        return;
    // A source without "!" but with a dot is a server, not a member of the channel.
    std::string_view const source = message.source;
    if (source.find('!') == std::string_view::npos && source.find('.') != std::string_view::npos)
        return;
    std::string const nick = decodeText(nickOf(source));
    if (nick.empty() || isUs(nick))
        return;
    std::string const text = decodeText(message.param(1));
    chat::ChannelMessage arrived{nick};
    if (std::optional<Ctcp> const ctcp = ctcpOf(text)) {
        // Of the CTCP messages only ACTION is something said in the channel; the others are
        // dropped without an answer.
        if (ctcp->command != "ACTION")
            return;
        arrived.text = stripFormatting(ctcp->argument);
        arrived.action = true;
    } else {
        arrived.text = stripFormatting(text);
    }
    if (onMessage)
        onMessage(arrived);
}

bool IrcClient::isOurChannel(std::string_view target) const
{
    return sameName(target, name(), caseMapping_);
}

bool IrcClient::isUs(std::string_view nick) const
{
    return sameName(nick, nick_, caseMapping_);
}

// --- the connection ---

void IrcClient::checkQuiet()
{
    if (phase_ != Phase::Registered)
        return;
    core::Time const now = scheduler_.clock().now();
    // The alarm is not moved for each line received; it works out the next deadline when it fires.
    // With the last line heard at second 50 and the alarm at 60, it is set again for 110.
    // `pingSentAt_` is still set here only if nothing has arrived since the PING.
    if (pingSentAt_) {
        if (now - *pingSentAt_ >= kPongTimeout) {
            drop("the server stopped answering");
            return;
        }
        keepalive_.setAt(*pingSentAt_ + kPongTimeout);
        return;
    }
    if (now - lastHeard_ >= kQuietBeforePing) {
        pingSentAt_ = now;
        outbox_.control(formatLine("PING", {"practice"}));
        keepalive_.setAt(now + kPongTimeout);
        return;
    }
    keepalive_.setAt(lastHeard_ + kQuietBeforePing);
}

void IrcClient::drop(std::string const& reason)
{
    closeConnection();
    scheduleReconnect(reason);
}

void IrcClient::refuse(std::string reason, bool closing)
{
    // A refusal of the server ends the connection; one of the channel keeps it, so
    // that an invitation can still bring the bot in.
    if (closing) {
        // Being in `Stopped` keeps later events and `start` from reviving a client the server has
        // turned away.
        closeConnection();
        phase_ = Phase::Stopped;
    }
    retry_.cancel();
    timeout_.cancel();
    setStatus(chat::ChannelState::Refused, std::move(reason));
}

void IrcClient::scheduleReconnect(std::string reason)
{
    // The wait comes from the count before it is raised, so the first loss uses attempt 0. Setting
    // `retry_` again also replaces a rejoin that was waiting on the lost connection.
    closeConnection();
    phase_ = Phase::Idle;
    milliseconds const delay = retryDelay(reconnects_++, random_.next());
    setStatus(chat::ChannelState::Reconnecting, std::move(reason), secondsOf(delay));
    retry_.onFire = [this] { connect(); };
    retry_.setIn(delay);
}

// Clears everything tied to the connection, and may be called when none is open. It leaves
// `phase_`, `status_` and `retry_` alone, so each caller has to settle those itself.
void IrcClient::closeConnection()
{
    ++connection_;
    transport_.close();
    reader_.reset();
    outbox_.reset();
    timeout_.cancel();
    registrationTimeout_.cancel();
    keepalive_.cancel();
    pingSentAt_.reset();
    rejoins_ = 0;
}

void IrcClient::setStatus(chat::ChannelState state, std::string reason, int retrySeconds)
{
    // A repeated status is not announced again. Otherwise the new one is stored before the
    // callback runs, so a listener that asks for `status` sees it.
    if (status_.state == state && status_.reason == reason && status_.retrySeconds == retrySeconds)
        return;
    // Chat queued for the channel would come too late or be refused once the bot is out of it.
    if (state != chat::ChannelState::Joined)
        outbox_.dropChat();
    status_ = {state, std::move(reason), retrySeconds};
    if (onStatusChanged)
        onStatusChanged();
}

std::size_t IrcClient::chatBudget() const
{
    // Until the bot's own JOIN shows its full source, the longest likely one is assumed: a
    // nickname of 8 bytes counts as 8 + 2 + 10 + 63 = 83. With a channel name of 9 bytes the
    // overhead is then 106.
    std::size_t const source = ownSource_.empty() ? nick_.size() + 2 + kLongestUser + kLongestHost : ownSource_.size();
    // ":" source " PRIVMSG " channel " :" text CR LF, as the server relays it.
    std::size_t const overhead = 1 + source + 9 + name().size() + 2 + 2;
    // The comparison comes before the subtraction, because the sizes are unsigned and a long
    // overhead would wrap to a huge budget. At least 16 bytes are given in any case.
    return overhead < kMaxLineBytes - 16 ? kMaxLineBytes - overhead : 16;
}

} // namespace irc
