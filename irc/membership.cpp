/*
 * Keeps one channel's standing on a shared connection, the members seen in it and the text sent to
 * it. The connection drives it through the private handlers, and setStatus() makes each change of
 * state, drops waiting text outside the channel and tells the listener. join() runs once the
 * connection is greeted, when the retry alarm fires, or on an invitation after a refusal. Outgoing
 * text goes through queue(), which cuts it into lines. The member list is emptied on joining, on
 * leaving and when the connection changes.
 */
#include "membership.h"

#include "backoff.h"
#include "irc_text.h"
#include "message.h"
#include "numerics.h"

namespace irc {

namespace {

using std::chrono::milliseconds;

// The words for a server's refusal to let the bot join.
std::string joinRefusal(int code, bool haveKey)
{
    // A bad key and a missing one come as the same number, so haveKey decides which of the two to
    // say.
    switch (code) {
    case ERR_NOSUCHCHANNEL:
        return "the server has no such channel";
    case ERR_TOOMANYCHANNELS:
        return "the bot is in too many channels";
    case ERR_UNAVAILRESOURCE:
        return "the channel is unavailable for now";
    case ERR_CHANNELISFULL:
        return "the channel is full";
    case ERR_INVITEONLYCHAN:
        return "the channel is invite only";
    case ERR_BANNEDFROMCHAN:
        return "the bot is banned from the channel";
    case ERR_BADCHANNELKEY:
        return haveKey ? "the channel's key is wrong" : "the channel needs a key";
    case ERR_BADCHANMASK:
    case ERR_BADCHANNAME:
        return "the server does not accept the channel's name";
    case ERR_NEEDREGGEDNICK:
        return "the channel admits only registered nicknames";
    case ERR_SECUREONLYCHAN:
        return "the channel admits only connections over TLS";
    case ERR_CANTJOINOPERSONLY:
        return "the channel admits only server operators";
    default:
        return "the server would not let the bot join";
    }
}

} // namespace

Membership::Membership(Connection& connection, std::string name, std::string key)
    : connection_(connection), name_(std::move(name)), key_(std::move(key)), id_(connection.add(*this)),
      retry_(connection.scheduler_)
{
    retry_.onFire = [this] { join(); };
    // Sets the first status from how the connection stands now; on one greeted already, the
    // constructor then asks to join itself.
    connectionChanged();
    if (connection_.greeted())
        join();
}

Membership::~Membership()
{
    connection_.remove(*this);
}

bool Membership::say(std::string_view text, Priority priority, std::optional<std::chrono::milliseconds> longestWait)
{
    return queue("PRIVMSG", name_, text, priority, longestWait);
}

bool Membership::tell(std::string_view nick, std::string_view text)
{
    // A member's nickname as the server spelled it: never a channel or a list.
    if (nick.empty() || nick.find_first_of(", ") != std::string_view::npos ||
        connection_.support().channelTypes.find(nick.front()) != std::string::npos)
        return false;
    return queue("NOTICE", nick, text, Priority::Chat, std::nullopt);
}

bool Membership::queue(std::string_view command, std::string_view target, std::string_view text, Priority priority,
    std::optional<std::chrono::milliseconds> longestWait)
{
    if (!status_.inChannel())
        return false;
    std::string plain;
    // Bounds the work on a huge text. Dropping line ends and NUL here keeps each piece's length
    // equal to what formatLine() writes.
    for (char c : text.substr(0, Outbox::kMaxWaiting * kMaxLineBytes))
        if (c != '\r' && c != '\n' && c != '\0')
            plain += c;
    if (plain.empty())
        return false;
    std::size_t const budget = connection_.textBudget(target);
    std::string_view rest = plain;
    bool queued = false;
    while (!rest.empty()) {
        std::string_view piece = utf8Prefix(rest, budget);
        // A long line breaks at its last space, where there is one in the later half.
        if (piece.size() < rest.size()) {
            // In a piece of 400 bytes, a last space at 300 cuts it to 301, the space included. One
            // at 150 is not past 200, so the piece stays whole rather than leave a short line.
            std::size_t const space = piece.rfind(' ');
            if (space != std::string_view::npos && space > piece.size() / 2)
                piece = piece.substr(0, space + 1);
        }
        // A budget too small for the next character gives an empty piece; without this byte the
        // loop would never end.
        if (piece.empty())
            piece = rest.substr(0, 1);
        // The first line refused ends the loop, but the result stays true if an earlier piece was
        // queued.
        if (!connection_.sendText(id_, priority, formatLine(command, {target, piece}), longestWait))
            break;
        queued = true;
        rest.remove_prefix(piece.size());
    }
    return queued;
}

// --- what the connection tells ---

void Membership::connectionChanged()
{
    // Nothing known from the old connection holds on the new one. Clearing joinAsked_ lets
    // greeted() ask to join again.
    members_.clear();
    joinAsked_ = false;
    // A new connection: the channel joins afresh, whatever the last one made of it.
    bool const registered = connection_.status().state == ConnectionState::Registered;
    if (!registered) {
        retry_.cancel();
        rejoins_ = 0;
    }
    // The channel's own status may stay as it was while its connection's changes.
    if (!setStatus(registered ? MembershipState::Joining : MembershipState::Waiting) && onStatusChanged)
        onStatusChanged();
}

void Membership::greeted()
{
    if (!joinAsked_ && status_.state == MembershipState::Joining)
        join();
}

// Starts a stay in the channel. rejoins_ keeps its count, since left() judges from joinedAt_
// whether the stay was long enough to clear it.
void Membership::joined()
{
    connection_.noteJoined();
    // The server lists the members (NAMES) right after the bot's own JOIN.
    members_.clear();
    joinedAt_ = connection_.scheduler_.clock().now();
    retry_.cancel();
    setStatus(MembershipState::Joined);
}

void Membership::left(std::string reason)
{
    members_.clear();
    // Kicked again soon after joining, the bot waits longer each time.
    if (connection_.scheduler_.clock().now() - joinedAt_ >= kLongestRetry)
        rejoins_ = 0;
    // After a short stay the count goes on: a bot kicked at once three times, starting from 0,
    // passes 0, 1 and 2 to retryDelay().
    retryIn(std::move(reason));
}

void Membership::refused(int code)
{
    std::string reason = joinRefusal(code, !key_.empty());
    // A full channel or one held for a while may let the bot in later.
    if (code == ERR_CHANNELISFULL || code == ERR_UNAVAILRESOURCE)
        retryIn(std::move(reason));
    else
        refuse(std::move(reason));
}

void Membership::invited()
{
    // In any other state the bot is in, is already joining, or has a retry or a login to wait for.
    if (status_.state == MembershipState::Refused)
        join();
}

void Membership::cannotSpeak()
{
    // A late error must not put a bot that has left back into Joined. The state itself stays, so
    // queue() still takes text.
    if (status_.state == MembershipState::Joined)
        setStatus(MembershipState::Joined, "the channel does not let the bot speak");
}

void Membership::received(ChatMessage const& message)
{
    if (status_.state == MembershipState::Joined && onMessage)
        onMessage(message);
}

void Membership::renamed()
{
    if (onStatusChanged)
        onStatusChanged();
}

void Membership::memberRenamed(std::string const& from, std::string const& to)
{
    memberLeft(to);
    if (Member* const member = memberNamed(from))
        member->nick = to;
    if (status_.state == MembershipState::Joined && onRenamed)
        onRenamed(from, to);
}

// --- its members ---

MemberRank Membership::rankOf(std::string_view nick) const
{
    // A smaller index is a higher rank. With "qaohv", a member holding "hv" has 3 as its best
    // index, past the 2 of 'o', and is Voiced; one holding "q" has 0 and is an Operator.
    std::string const& order = connection_.support().memberModes;
    for (Member const& member : members_) {
        if (!connection_.sameName(member.nick, nick))
            continue;
        std::size_t highest = std::string::npos;
        for (char const mode : member.modes)
            highest = std::min(highest, order.find(mode));
        if (highest == std::string::npos)
            return MemberRank::Member;
        return highest <= order.find('o') ? MemberRank::Operator : MemberRank::Voiced;
    }
    return MemberRank::Member;
}

bool Membership::hasMember(std::string_view nick) const
{
    return memberNamed(nick) != nullptr;
}

std::optional<std::string> Membership::accountOf(std::string_view nick) const
{
    if (!connection_.support().tellsAccounts())
        return std::nullopt;
    Member const* const member = memberNamed(nick);
    return member && member->account ? *member->account : std::string();
}

// Compares by the connection's naming rule, not byte by byte. The pointer leads into members_ and
// holds only until an entry is added or removed.
Membership::Member* Membership::memberNamed(std::string_view nick)
{
    for (Member& member : members_)
        if (connection_.sameName(member.nick, nick))
            return &member;
    return nullptr;
}

Membership::Member const* Membership::memberNamed(std::string_view nick) const
{
    for (Member const& member : members_)
        if (connection_.sameName(member.nick, nick))
            return &member;
    return nullptr;
}

// Merges one piece of the NAMES list, which may take several replies. A member already known gets
// new modes but keeps the account told earlier.
void Membership::namesListed(std::string_view names)
{
    ServerSupport const& support = connection_.support();
    while (!names.empty()) {
        std::size_t const space = names.find(' ');
        std::string_view name = names.substr(0, space);
        names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
        std::string modes;
        // With multi-prefix a member shows every mode it holds, "@+alice".
        while (!name.empty() && support.memberMarks.find(name.front()) != std::string::npos) {
            // Marks and modes match by position: with "@+" and "ov", "@+alice" gives "ov" and
            // leaves "alice".
            modes += support.memberModes[support.memberMarks.find(name.front())];
            name.remove_prefix(1);
        }
        // "nick!user@host" where the server lists whole sources.
        name = nickOf(name);
        if (name.empty())
            continue;
        if (Member* const member = memberNamed(name))
            member->modes = modes;
        else
            members_.push_back({std::string(name), std::move(modes), std::nullopt});
    }
}

void Membership::memberJoined(std::string_view nick, std::optional<std::string> account)
{
    // An entry still held under this name goes first, so the newcomer does not inherit its modes
    // or account.
    memberLeft(nick);
    if (!nick.empty())
        members_.push_back({std::string(nick), {}, std::move(account)});
}

void Membership::memberAccount(std::string_view nick, std::optional<std::string> account)
{
    if (Member* const member = memberNamed(nick))
        member->account = std::move(account);
}

void Membership::memberParted(std::string_view nick)
{
    memberLeft(nick);
    if (status_.state == MembershipState::Joined && onLeft && !nick.empty())
        onLeft(decodeText(nick));
}

void Membership::memberQuit(std::string_view nick)
{
    // A QUIT names no channel, so the member list decides whether it concerns this one.
    if (memberNamed(nick))
        memberParted(nick);
}

void Membership::memberLeft(std::string_view nick)
{
    std::erase_if(members_, [&](Member const& member) { return connection_.sameName(member.nick, nick); });
}

void Membership::modesChanged(Message const& message)
{
    ServerSupport const& support = connection_.support();
    std::string_view const modes = message.param(1);
    std::size_t argument = 2;
    bool adding = true;
    for (char const mode : modes) {
        if (mode == '+' || mode == '-') {
            adding = mode == '+';
            continue;
        }
        bool const ofMember = support.memberModes.find(mode) != std::string::npos;
        bool const takesArgument = ofMember || support.modesWithArgument.find(mode) != std::string::npos ||
            (adding && support.modesWithArgumentWhenSet.find(mode) != std::string::npos);
        if (!takesArgument)
            continue;
        // The index moves on for each mode that takes an argument, or later names would go to the
        // wrong letters. In "+ol-v alice 10 bob", where 'l' takes one when set, "10" is used up
        // and bob loses 'v'.
        std::string_view const target = message.param(argument++);
        if (!ofMember)
            continue;
        Member* const member = memberNamed(target);
        if (!member)
            continue;
        std::size_t const held = member->modes.find(mode);
        if (adding && held == std::string::npos)
            member->modes += mode;
        else if (!adding && held != std::string::npos)
            member->modes.erase(held, 1);
    }
}

// --- the channel ---

void Membership::join()
{
    if (!connection_.registered())
        return;
    // Set before the checks, so that a name turned down here without a JOIN still counts as asked.
    joinAsked_ = true;
    if (name_.empty()) {
        refuse("no channel to join");
        return;
    }
    ServerSupport const& support = connection_.support();
    if (support.channelTypes.find(name_.front()) == std::string::npos) {
        refuse("the server has no channels that begin with \"" + name_.substr(0, 1) + "\"");
        return;
    }
    if (support.channelLength > 0 && name_.size() > support.channelLength) {
        refuse("the server allows channel names of at most " + std::to_string(support.channelLength) + " bytes");
        return;
    }
    // Set before the request goes, so that mayBeIn() already holds while the server may let the
    // bot in.
    setStatus(MembershipState::Joining);
    connection_.askToJoin(*this);
}

// A refusal of the channel keeps the connection, so that an invitation can still
// bring the bot in.
void Membership::refuse(std::string reason)
{
    retry_.cancel();
    setStatus(MembershipState::Refused, std::move(reason));
}

void Membership::retryIn(std::string reason)
{
    // The count rises after use, so the first retry passes 0. The status shows the same delay the
    // alarm is set to.
    milliseconds const delay = retryDelay(rejoins_++, connection_.random_.next());
    setStatus(MembershipState::NotInChannel, std::move(reason), secondsOf(delay));
    retry_.setIn(delay);
}

bool Membership::setStatus(MembershipState state, std::string reason, int retrySeconds)
{
    if (status_.state == state && status_.reason == reason && status_.retrySeconds == retrySeconds)
        return false;
    // Text queued for one stay must not come out in a later one. A new reason within Joined keeps
    // it.
    if (state != MembershipState::Joined)
        connection_.forgetText(id_);
    status_ = {state, std::move(reason), retrySeconds};
    if (onStatusChanged)
        onStatusChanged();
    return true;
}

} // namespace irc
