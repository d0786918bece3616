#pragma once

// Standing under another nickname because its own was taken, the bot takes its own
// back once it is free: told so by MONITOR where the server offers it, else asking with
// ISON every so often. After a nickname collision another bot may want the same
// nickname back, on a server linked to this one, and hears that it is free when this
// one does: each asks for it at a time of its own drawn at random in the later half of
// the check's period, rather than at once, so that the first has it and the server
// tells the other that it is in use.

#include "environment.h"
#include "timing.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace irc {

class NickRegain {
public:
    // A line to the server, at once.
    using Send = std::function<void(std::string line)>;
    // Whether two nicknames are one by the server's rule.
    using SameName = std::function<bool(std::string_view a, std::string_view b)>;

    // Asks every `check` where the server does not tell; `random` draws the careful
    // moment. Both outlive it.
    NickRegain(core::Scheduler& scheduler, core::RandomSource& random, std::chrono::milliseconds check,
        SameName sameName, Send send);

    // Logged in as `nick` where its own nickname `own` was in use (empty when it was
    // not): it watches for `own` to be free, told by MONITOR when `monitor`, and takes it
    // carefully when `careful`, after a collision.
    void watch(std::string const& nick, std::string const& own, bool monitor, bool careful);
    // What the server says of the nickname: the ones online of those asked for
    // (RPL_ISON), one gone (a QUIT, a new nickname, MONITOR's offline), MONITOR's list
    // full, so that it asks instead.
    void online(std::string_view list);
    void left(std::string_view nick);
    // MONITOR's list of those gone offline: "nick,nick!user@host,...".
    void offline(std::string_view list);
    void monitorFull();
    // The bot goes by `nick` now: true when that is its own, taken back.
    bool renamed(std::string const& nick);
    // The connection ended: nothing is watched any more.
    void stop();

    // The nickname it waits to take back; empty when none.
    std::string const& wanted() const { return wanted_; }

private:
    void ask();
    void free();
    void take();
    void takeSoon();

    core::Scheduler& scheduler_;
    core::RandomSource& random_;
    std::chrono::milliseconds check_;
    SameName sameName_;
    Send send_;
    core::Alarm asking_;
    core::Alarm taking_;
    std::string wanted_;
    bool monitoring_ = false;
    bool careful_ = false;
};

} // namespace irc
