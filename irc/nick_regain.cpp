/*
 * Watches for the bot's own nickname to come free and asks for it with NICK. watch() starts it,
 * through MONITOR or repeated ISON; online(), left() and offline() take the server's news and lead
 * to free(), which asks at once or, when careful, after a random wait. A filled wanted_ means the
 * watch is on, and it stays on until renamed() confirms the name or stop() ends it.
 */
#include "nick_regain.h"

#include "message.h"

namespace irc {

NickRegain::NickRegain(core::Scheduler& scheduler, core::RandomSource& random, std::chrono::milliseconds check,
    SameName sameName, Send send)
    : scheduler_(scheduler), random_(random), check_(check), sameName_(std::move(sameName)), send_(std::move(send)),
      asking_(scheduler), taking_(scheduler)
{
    asking_.onFire = [this] { ask(); };
    taking_.onFire = [this] { take(); };
}

void NickRegain::watch(std::string const& nick, std::string const& own, bool monitor, bool careful)
{
    if (own.empty() || sameName_(nick, own))
        return;
    wanted_ = own;
    careful_ = careful;
    if (monitor) {
        monitoring_ = true;
        send_(formatLine("MONITOR", {"+", wanted_}));
    }
    // Both bots of a collision find the nickname free at once.
    if (careful_)
        takeSoon();
    // Does nothing under MONITOR; otherwise it sends the first ISON and sets the alarm that
    // repeats it.
    ask();
}

void NickRegain::online(std::string_view list)
{
    if (wanted_.empty())
        return;
    for (std::string_view rest = list; !rest.empty();) {
        std::size_t const space = rest.find(' ');
        if (sameName_(rest.substr(0, space), wanted_))
            return;
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    // The wanted name is not among those online, as with an empty list, so it is free.
    free();
}

void NickRegain::left(std::string_view nick)
{
    if (!wanted_.empty() && sameName_(nick, wanted_))
        free();
}

void NickRegain::offline(std::string_view list)
{
    for (std::string_view rest = list; !rest.empty();) {
        std::size_t const comma = rest.find(',');
        left(nickOf(rest.substr(0, comma)));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
}

void NickRegain::monitorFull()
{
    // Must be cleared first, because ask() returns at once while monitoring_ is set.
    monitoring_ = false;
    ask();
}

bool NickRegain::renamed(std::string const& nick)
{
    if (wanted_.empty() || !sameName_(nick, wanted_))
        return false;
    // Has to come before stop(), which clears both the name and the flag.
    if (monitoring_)
        send_(formatLine("MONITOR", {"-", wanted_}));
    stop();
    return true;
}

void NickRegain::stop()
{
    asking_.cancel();
    taking_.cancel();
    wanted_.clear();
    monitoring_ = false;
}

void NickRegain::ask()
{
    if (wanted_.empty() || monitoring_)
        return;
    send_(formatLine("ISON", {wanted_}));
    asking_.setIn(check_);
}

void NickRegain::free()
{
    if (careful_)
        takeSoon();
    else
        take();
}

void NickRegain::take()
{
    if (!wanted_.empty())
        send_(formatLine("NICK", {wanted_}));
}

void NickRegain::takeSoon()
{
    // Not in the first half of the period either: a server such as ngIRCd holds a new
    // client's commands for a while, and then takes those of both bots at once.
    auto const wait =
        std::chrono::milliseconds(static_cast<long>((1 + random_.next()) / 2 * static_cast<double>(check_.count())));
    // With a check of 60 seconds and a draw of 0.5 the wait is 45 seconds. An earlier moment
    // already set is kept, so repeated news does not put the attempt off.
    core::Time const at = scheduler_.clock().now() + wait;
    if (!taking_.due() || *taking_.due() > at)
        taking_.setAt(at);
}

} // namespace irc
