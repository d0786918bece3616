#include "connection.h"

#include "backoff.h"
#include "casemapping.h"
#include "irc_text.h"
#include "membership.h"
#include "nick.h"
#include "numerics.h"

#include <algorithm>

namespace irc {

namespace {

using std::chrono::milliseconds;

// A fallback after a nickname collision ends in one of this many numbers, from 2.
constexpr int kCollisionFallbacks = 998;

// The longest user and host name a server relays a line with, for the room a line
// needs when the bot's own source is not known yet.
constexpr std::size_t kLongestUser = 10;
constexpr std::size_t kLongestHost = 63;

// Whether the server's words as it closes the connection tell of a kill for a
// nickname collision, as ngIRCd ("Nick collision"), Solanum and InspIRCd word it.
bool tellsCollision(std::string_view words)
{
    std::string folded;
    for (char const c : words.substr(0, 512))
        folded += foldCase(c, CaseMapping::Ascii);
    return folded.find("collision") != std::string::npos;
}

// An account as the server names it: "*" or nothing for none.
std::string accountNamed(std::string_view account)
{
    return account == "*" ? std::string() : decodeText(account);
}

} // namespace

Connection::Connection(core::Scheduler& scheduler, Transport& transport, core::RandomSource& random,
    ServerAddress address, ConnectionConfig config)
    : scheduler_(scheduler), transport_(transport), random_(random), address_(std::move(address)),
      config_(std::move(config)),
      outbox_(scheduler, config_.rate, [this](std::string const& line) { watch_.write(line); }), timeout_(scheduler),
      registrationTimeout_(scheduler),
      watch_(
          scheduler, transport, config_.keepalive, [this](std::string line) { outbox_.control(std::move(line)); },
          [this](std::string const& reason) { drop(reason); }),
      retry_(scheduler), nickRegain_(
                             scheduler, random, config_.nickCheck,
                             [this](std::string_view a, std::string_view b) { return sameName(a, b); },
                             [this](std::string line) { outbox_.control(std::move(line)); }),
      joinsDue_(scheduler), nick_(protocolNick(config_.nick)),
      registration_(
          config_, support_, nick_, nickInUse_, [this](std::string line) { outbox_.control(std::move(line)); })
{
    registration_.onListed = [this] { timeout_.cancel(); };
    registration_.onRefused = [this](std::string reason) { refuse(std::move(reason)); };
    registration_.onFailed = [this](std::string reason) { drop(reason); };
    transport_.onConnected = [this] { scheduler_.dispatch([this] { connected(); }); };
    transport_.onReceived = [this](std::string_view bytes) { received(bytes); };
    transport_.onDisconnected = [this](std::string const& reason) { scheduler_.dispatch([&] { lost(reason); }); };
    transport_.onTlsError = [this](std::string const& reason) {
        scheduler_.dispatch([&] { refuse("the server's certificate was refused: " + reason); });
    };
    outbox_.mayWriteChannels = [this] { return watch_.mayWriteChannels(); };
    joinsDue_.onFire = [this] { sendJoins(); };
    registrationTimeout_.onFire = [this] { drop("the server did not let the bot log in"); };
}

Connection::~Connection()
{
    // The callbacks hold this, so they are taken off before close; a transport that reports its
    // own closing would otherwise call into an object being destroyed.
    transport_.onConnected = nullptr;
    transport_.onReceived = nullptr;
    transport_.onDisconnected = nullptr;
    transport_.onTlsError = nullptr;
    transport_.close();
}

void Connection::start()
{
    // Idle is also the phase while a reconnect is waited for, so a call then connects at once.
    // After refuse or stop the phase is Stopped and the call has no effect.
    scheduler_.dispatch([this] {
        if (phase_ == Phase::Idle)
            connect();
    });
}

void Connection::stop()
{
    scheduler_.dispatch([this] {
        if (phase_ == Phase::LoggingIn || phase_ == Phase::Registered)
            transport_.send(formatLine("QUIT", {"practice over"}));
        closeConnection();
        retry_.cancel();
        phase_ = Phase::Stopped;
    });
}

bool Connection::sameName(std::string_view a, std::string_view b) const
{
    return irc::sameName(a, b, support_.caseMapping);
}

// --- for the memberships ---

Outbox::ChannelId Connection::add(Membership& membership)
{
    members_.push_back(&membership);
    return ++lastId_;
}

void Connection::remove(Membership& membership)
{
    std::erase(members_, &membership);
    outbox_.forget(membership.id_);
    // A channel whose JOIN has not gone yet is not left.
    bool const joinWaiting = std::erase(joinsAsked_, &membership) > 0;
    if (registered() && membership.mayBeIn() && !joinWaiting)
        outbox_.control(formatLine("PART", {membership.name()}));
}

bool Connection::sendText(
    Outbox::ChannelId channel, Priority priority, std::string line, std::optional<core::Time> maxWait)
{
    return outbox_.text(channel, priority, std::move(line), maxWait);
}

void Connection::askToJoin(Membership& membership)
{
    if (std::find(joinsAsked_.begin(), joinsAsked_.end(), &membership) == joinsAsked_.end())
        joinsAsked_.push_back(&membership);
    // Through the scheduler's door, so that the event loop wakes for it even when a
    // channel is made outside any event.
    scheduler_.dispatch([this] { joinsDue_.setIn(milliseconds(0)); });
}

void Connection::sendJoins()
{
    std::vector<Membership*> asking;
    asking.swap(joinsAsked_);
    if (!registered())
        return;
    // Channels with keys first: the keys stand in the order of the first channels.
    std::stable_partition(
        asking.begin(), asking.end(), [](Membership const* channel) { return !channel->key_.empty(); });
    std::size_t const most = support_.joinTargets();
    std::string names;
    std::string keys;
    std::size_t count = 0;
    auto const lengthWith = [&](std::string_view name, std::string_view key) {
        std::size_t const allNames = names.size() + (names.empty() ? 0 : 1) + name.size();
        std::size_t const allKeys = keys.size() + (keys.empty() || key.empty() ? 0 : 1) + key.size();
        bool const colon = (keys.empty() ? key : std::string_view(keys)).starts_with(':');
        // "JOIN " names [" " keys] CR LF.
        return 5 + allNames + (allKeys > 0 ? 1 + allKeys + (colon ? 1 : 0) : 0) + 2;
    };
    auto const flush = [&] {
        if (count == 0)
            return;
        outbox_.control(keys.empty() ? formatLine("JOIN", {names}) : formatLine("JOIN", {names, keys}));
        names.clear();
        keys.clear();
        count = 0;
    };
    for (Membership* const channel : asking) {
        std::string const& name = channel->name_;
        std::string const& key = channel->key_;
        // A lists' separator in a name or key would shift every key after it.
        if (name.find_first_of(", ") != std::string::npos || key.find_first_of(", ") != std::string::npos) {
            outbox_.control(key.empty() ? formatLine("JOIN", {name}) : formatLine("JOIN", {name, key}));
            continue;
        }
        if (count > 0 && ((most > 0 && count == most) || lengthWith(name, key) > kMaxLineBytes))
            flush();
        names += (names.empty() ? "" : ",") + name;
        if (!key.empty())
            keys += (keys.empty() ? "" : ",") + key;
        ++count;
    }
    flush();
}

std::size_t Connection::textBudget(std::string_view target) const
{
    // The source counts because the server puts it in front when relaying, so a line that fits on
    // sending could be cut for the readers. Until the bot's own JOIN has shown its real source,
    // the longest likely one is assumed: nickname, "!", "@", user and host.
    std::size_t const source = ownSource_.empty() ? nick_.size() + 2 + kLongestUser + kLongestHost : ownSource_.size();
    // ":" source " PRIVMSG " target " :" text CR LF, as the server relays it.
    std::size_t const overhead = 1 + source + 9 + target.size() + 2 + 2;
    // With a source of 10 bytes and the target "#chan" the overhead is 1 + 10 + 9 + 5 + 2 + 2 =
    // 29, leaving kMaxLineBytes - 29. The comparison keeps the unsigned subtraction from wrapping,
    // and 16 bytes is the least that is returned.
    return overhead < kMaxLineBytes - 16 ? kMaxLineBytes - overhead : 16;
}

// A callback may remove memberships, so each is looked for again before its turn.
template <class Each> void Connection::forEachMember(Each&& each)
{
    std::vector<Membership*> const members = members_;
    for (Membership* member : members)
        if (std::find(members_.begin(), members_.end(), member) != members_.end())
            each(*member);
}

// --- transport events ---

void Connection::connect()
{
    closeConnection();
    phase_ = Phase::Connecting;
    registration_.reset(fallbackFrom_);
    greeted_ = false;
    ownSource_.clear();
    lastError_.clear();
    heardAny_ = false;
    support_ = {.nickLength = support_.nickLength};
    setStatus(ConnectionState::Connecting);
    timeout_.onFire = [this] { drop("the server did not answer"); };
    timeout_.setIn(kConnectTimeout);
    transport_.connect({address_, config_.insecure});
}

void Connection::connected()
{
    if (phase_ != Phase::Connecting)
        return;
    phase_ = Phase::LoggingIn;
    watch_.opened();
    setStatus(ConnectionState::Registering);
    registrationTimeout_.setIn(kRegistrationTimeout);
    timeout_.onFire = [this] { registration_.finishCapabilities(); };
    timeout_.setIn(kCapTimeout);
    // The registration goes at once, so that a bot that has to log in again, such as
    // after a collision, is back in its channels as soon as the server lets it.
    outbox_.charge(false);
    registration_.begin();
}

void Connection::received(std::string_view bytes)
{
    if (phase_ == Phase::Idle || phase_ == Phase::Connecting || phase_ == Phase::Stopped)
        return;
    if (!heardAny_ && !bytes.empty()) {
        heardAny_ = true;
        // A TLS record, such as the alert a TLS port answers plain text with, begins
        // with its type: 0x15 or 0x16. No IRC line does.
        auto const first = static_cast<unsigned char>(bytes.front());
        if (!address_.tls && (first == 0x15 || first == 0x16)) {
            scheduler_.dispatch([this] { refuse("this port speaks TLS: use ircs://"); });
            return;
        }
    }
    std::uint64_t const connection = connection_;
    reader_.feed(bytes, [&](std::string_view line) {
        scheduler_.dispatch([&] {
            // The server is there: what the channels said meanwhile goes now, as long
            // as it is still in time.
            watch_.heard();
            outbox_.holdChannels(false);
            if (std::optional<Message> const message = parse(line))
                handle(*message);
        });
        return connection == connection_;
    });
}

void Connection::lost(std::string const& reason)
{
    if (phase_ == Phase::Idle || phase_ == Phase::Stopped)
        return;
    // A linked ngIRCd closes the later of two logins under one nickname without a word,
    // and the other is killed for the collision: tried again at once, the bot has its
    // nickname back. Once in a row only, so that a server that keeps closing logins is
    // waited out.
    bool const atOnce = phase_ == Phase::LoggingIn && lastError_.empty() && !closedLoginSilently_;
    closedLoginSilently_ = closedLoginSilently_ || atOnce;
    scheduleReconnect(lastError_.empty() ? reason : lastError_, atOnce);
}

void Connection::handle(Message const& message)
{
    switch (commandOf(message.command)) {
    case Command::Numeric:
        numeric(message);
        break;
    case Command::Ping:
        outbox_.control(formatLine("PONG", {message.param(0)}));
        break;
    case Command::Privmsg:
        privateMessage(message);
        break;
    case Command::Cap:
        registration_.capabilities(message, registered());
        break;
    case Command::Account:
        accountChanged(message);
        break;
    case Command::Authenticate:
        registration_.authenticate(message);
        break;
    case Command::Join:
        joined(message);
        break;
    case Command::Kick:
        kicked(message);
        break;
    case Command::Part:
        parted(message);
        break;
    case Command::Nick:
        renamed(message);
        break;
    case Command::Quit: {
        std::string_view const nick = nickOf(message.source);
        nickRegain_.left(nick);
        forEachMember([&](Membership& channel) { channel.memberQuit(nick); });
        break;
    }
    case Command::Mode:
        if (Membership* const channel = member(message.param(0)))
            channel->modesChanged(message);
        break;
    case Command::Invite:
        if (Membership* const channel = member(message.param(1)))
            channel->invited();
        break;
    case Command::Error:
        collided_ = tellsCollision(message.param(0));
        lastError_ = "the server closed the connection";
        if (!message.param(0).empty())
            lastError_ += ": " + stripFormatting(decodeText(utf8Prefix(message.param(0), 200)));
        break;
    case Command::Other:
        break;
    }
}

void Connection::numeric(Message const& message)
{
    int const code = numericOf(message.command);
    // The first parameter of a numeric is the bot's nickname; a channel's stands next.
    auto const channel = [&] { return member(message.param(1)); };
    switch (code) {
    case RPL_WELCOME:
        welcomed(message);
        break;
    case RPL_ISUPPORT:
        support_.read(message);
        break;
    case RPL_ENDOFMOTD:
    case ERR_NOMOTD:
        greet();
        break;
    case RPL_ISON:
        nickRegain_.online(message.param(1));
        break;
    case RPL_NAMREPLY:
        // "nick = #channel :@alice +bob carol".
        if (Membership* const named = member(message.param(2)))
            named->namesListed(message.param(3));
        break;
    case RPL_MONOFFLINE:
        nickRegain_.offline(message.param(1));
        break;
    case ERR_MONLISTFULL:
        nickRegain_.monitorFull();
        break;
    case ERR_CANNOTSENDTOCHAN:
        if (Membership* const target = channel())
            target->cannotSpeak();
        break;
    case ERR_UNKNOWNCOMMAND:
    case ERR_NOTREGISTERED:
        if (registration_.listing() && message.param(1) == "CAP")
            registration_.finishCapabilities();
        break;
    case ERR_UNAVAILRESOURCE:
        // A channel held for a while, or a nickname.
        if (Membership* const target = channel())
            target->refused(code);
        else
            registration_.nickRefused(code);
        break;
    case ERR_ERRONEUSNICKNAME:
    case ERR_NICKNAMEINUSE:
    case ERR_NICKCOLLISION:
        registration_.nickRefused(code);
        break;
    case ERR_PASSWDMISMATCH:
        refuse(config_.password.empty() ? "the server needs a password" : "the server refused the password");
        break;
    case ERR_YOUREBANNEDCREEP:
        refuse("the bot is banned from the server");
        break;
    case ERR_NOSUCHCHANNEL:
    case ERR_TOOMANYCHANNELS:
    case ERR_CHANNELISFULL:
    case ERR_INVITEONLYCHAN:
    case ERR_BANNEDFROMCHAN:
    case ERR_BADCHANNELKEY:
    case ERR_BADCHANMASK:
    case ERR_NEEDREGGEDNICK:
    case ERR_BADCHANNAME:
    case ERR_SECUREONLYCHAN:
    case ERR_CANTJOINOPERSONLY:
        if (Membership* const target = channel())
            target->refused(code);
        break;
    case ERR_NICKLOCKED:
    case RPL_SASLSUCCESS:
    case ERR_SASLFAIL:
    case ERR_SASLTOOLONG:
    case ERR_SASLABORTED:
    case RPL_SASLMECHS:
        registration_.saslAnswered(code);
        break;
    default:
        break;
    }
}

void Connection::welcomed(Message const& message)
{
    if (phase_ != Phase::LoggingIn)
        return;
    phase_ = Phase::Registered;
    registration_.end();
    outbox_.charge(true);
    registrationTimeout_.cancel();
    if (!message.param(0).empty())
        nick_ = message.param(0);
    if (nickInUse_.empty())
        collisions_ = 0;
    closedLoginSilently_ = false;
    setStatus(ConnectionState::Registered);
    timeout_.onFire = [this] { greet(); };
    timeout_.setIn(kJoinAfterWelcome);
    watch_.loggedIn();
}

void Connection::greet()
{
    if (!registered() || greeted_)
        return;
    greeted_ = true;
    timeout_.cancel();
    nickRegain_.watch(nick_, nickInUse_, support_.monitor, collisions_ > 0);
    forEachMember([](Membership& channel) { channel.greeted(); });
}

// --- what concerns the channels ---

Membership* Connection::member(std::string_view channel) const
{
    for (Membership* member : members_)
        if (sameName(channel, member->name()))
            return member;
    return nullptr;
}

void Connection::joined(Message const& message)
{
    Membership* const channel = member(message.param(0));
    if (!channel)
        return;
    if (!isUs(nickOf(message.source))) {
        // With extended-join: "JOIN #channel account :real name".
        std::optional<std::string> account;
        if (support_.granted.extendedJoin && message.params.size() >= 2)
            account = accountNamed(message.param(1));
        channel->memberJoined(nickOf(message.source), std::move(account));
        return;
    }
    ownSource_ = utf8Prefix(message.source, 200);
    channel->joined();
}

void Connection::kicked(Message const& message)
{
    Membership* const channel = member(message.param(0));
    if (!channel)
        return;
    if (!isUs(message.param(1))) {
        channel->memberParted(message.param(1));
        return;
    }
    std::string const by(nickOf(message.source));
    std::string reason = "kicked by " + by;
    if (!message.param(2).empty() && message.param(2) != by)
        reason += ": " + stripFormatting(decodeText(message.param(2)));
    channel->left(reason);
}

void Connection::parted(Message const& message)
{
    Membership* const channel = member(message.param(0));
    if (channel && isUs(nickOf(message.source)))
        channel->left("made to leave the channel");
    else if (channel)
        channel->memberParted(nickOf(message.source));
}

void Connection::renamed(Message const& message)
{
    std::string_view const source = nickOf(message.source);
    if (!isUs(source)) {
        // A member's new name: the one it left may be the bot's own to take back.
        nickRegain_.left(source);
        std::string const from = decodeText(source);
        std::string const to = decodeText(message.param(0));
        if (!from.empty() && !to.empty())
            forEachMember([&](Membership& channel) { channel.memberRenamed(from, to); });
        return;
    }
    if (message.param(0).empty())
        return;
    nick_ = message.param(0);
    if (nickRegain_.renamed(nick_)) {
        nickInUse_.clear();
        collisions_ = 0;
    }
    forEachMember([](Membership& channel) { channel.renamed(); });
}

void Connection::accountChanged(Message const& message)
{
    // Only a server that was asked for account-notify says ACCOUNT.
    std::string_view const nick = nickOf(message.source);
    if (!support_.granted.accountNotify || nick.empty() || isUs(nick) || message.params.empty())
        return;
    std::string const account = accountNamed(message.param(0));
    forEachMember([&](Membership& channel) { channel.memberAccount(nick, account); });
}

std::optional<std::string> Connection::accountOf(Message const& message, Membership const* channel) const
{
    if (support_.granted.accountTag) {
        // The server tags every message of a member logged in, and none of one who is not.
        for (Tag const& tag : message.tags)
            if (tag.key == "account")
                return accountNamed(tag.value);
        return std::string();
    }
    if (!support_.tellsAccounts())
        return std::nullopt;
    std::string_view const nick = nickOf(message.source);
    if (channel)
        return channel->accountOf(nick).value_or(std::string());
    for (Membership const* member : members_)
        if (std::optional<std::string> account = member->accountOf(nick); account && !account->empty())
            return account;
    return std::string();
}

void Connection::privateMessage(Message const& message)
{
    Membership* const channel = member(message.param(0));
    bool const toUs = !channel && isUs(message.param(0));
    if (!channel && !toUs)
        return;
    // A source without "!" but with a dot is a server, not a member of the channel.
    std::string_view const source = message.source;
    if (source.find('!') == std::string_view::npos && source.find('.') != std::string_view::npos)
        return;
    std::string const nick = decodeText(nickOf(source));
    if (nick.empty() || isUs(nick))
        return;
    std::string const text = decodeText(message.param(1));
    ChatMessage arrived{nick};
    arrived.account = accountOf(message, channel);
    arrived.userHost = decodeText(source.substr(std::min(source.size(), nickOf(source).size() + 1)));
    if (channel && support_.granted.accountTag)
        channel->memberAccount(nickOf(source), arrived.account);
    if (std::optional<Ctcp> const ctcp = ctcpOf(text)) {
        if (ctcp->command != "ACTION")
            return;
        arrived.text = stripFormatting(ctcp->argument);
        arrived.action = true;
    } else {
        arrived.text = stripFormatting(text);
    }
    if (channel)
        channel->received(arrived);
    else if (onPrivateMessage)
        onPrivateMessage(arrived);
}

bool Connection::isUs(std::string_view nick) const
{
    return sameName(nick, nick_);
}

// --- the connection ---

void Connection::drop(std::string const& reason)
{
    // A connection that no longer answers is aborted, not closed in the orderly way.
    // scheduleReconnect closes once more, which finds the state already cleared.
    closeConnection(Ending::Reset);
    scheduleReconnect(reason);
}

void Connection::refuse(std::string reason)
{
    closeConnection();
    phase_ = Phase::Stopped;
    retry_.cancel();
    timeout_.cancel();
    setStatus(ConnectionState::Refused, std::move(reason));
}

void Connection::scheduleReconnect(std::string reason, bool atOnce)
{
    bool const collided = collided_;
    closeConnection();
    phase_ = Phase::Idle;
    retry_.onFire = [this] { connect(); };
    fallbackFrom_ = 0;
    if (collided && collisions_ < kMaxQuickCollisions) {
        // Killed because another took the same nickname at once on a linked server,
        // most likely a bot of the same host or a copy of it: waiting as after any loss
        // would bring both back together, to collide again. Each comes back at once
        // under a numbered fallback drawn at random, so that the two differ in all
        // likelihood, in one process or two, and takes its own back later, carefully.
        ++collisions_;
        fallbackFrom_ = 1 + static_cast<int>(random_.next() * kCollisionFallbacks);
        setStatus(ConnectionState::Reconnecting, std::move(reason), 0);
        retry_.setIn(milliseconds(0));
        return;
    }
    if (atOnce) {
        setStatus(ConnectionState::Reconnecting, std::move(reason), 0);
        retry_.setIn(milliseconds(0));
        return;
    }
    milliseconds const delay = retryDelay(reconnects_++, random_.next());
    setStatus(ConnectionState::Reconnecting, std::move(reason), secondsOf(delay));
    retry_.setIn(delay);
}

void Connection::closeConnection(Ending ending)
{
    ++connection_;
    if (ending == Ending::Reset)
        transport_.abort();
    else
        transport_.close();
    reader_.reset();
    outbox_.reset();
    timeout_.cancel();
    registrationTimeout_.cancel();
    watch_.closed();
    collided_ = false;
    nickRegain_.stop();
    joinsAsked_.clear();
    joinsDue_.cancel();
    support_.granted = {};
}

void Connection::setStatus(ConnectionState state, std::string reason, int retrySeconds)
{
    if (status_.state == state && status_.reason == reason && status_.retrySeconds == retrySeconds)
        return;
    status_ = {state, std::move(reason), retrySeconds};
    forEachMember([](Membership& channel) { channel.connectionChanged(); });
    if (onStatusChanged)
        onStatusChanged();
}

} // namespace irc
