#pragma once

// What the host tells the service manager about itself, in the protocol systemd
// reads on the socket named by $NOTIFY_SOCKET: one datagram per notice, lines of
// KEY=VALUE. Without that variable, as when started from a terminal, it tells no one.

#include "timing.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace host {

class ServiceNotice {
public:
    // The socket of $NOTIFY_SOCKET: an absolute path, or a name in the abstract
    // namespace when it begins with '@'. Anything else tells no one.
    static ServiceNotice fromEnvironment();
    explicit ServiceNotice(std::string socket);
    ServiceNotice() = default;

    // Whether there is a service manager to tell.
    bool listening() const { return !socket_.empty(); }
    // Sends `state`, such as "READY=1"; false when it did not go (or there is no one
    // to tell). A service manager that does not read it changes nothing in the host.
    bool send(std::string_view state) const;

private:
    std::string socket_;
};

// How many of the host's channels are joined, of how many.
struct ChannelCount {
    std::size_t joined = 0;
    std::size_t total = 0;
};

// "joined 198 of 200 channels"
std::string joinedText(ChannelCount count);

// When the host is ready, and what its status line says. Ready once at the start,
// when every channel has been asked for, and again after each reload, which the
// manager sees begin and end. `settled` tells whether every channel has been asked
// for, `count` how many are joined; `check` is called after each event.
class Readiness {
public:
    // The longest the start or a reload waits for the channels to be asked for: a
    // server that takes the connection and says nothing is counted after it, as one
    // that refuses is at once, so that no network holds back the others.
    static constexpr std::chrono::seconds kBound{5};

    Readiness(ServiceNotice notice, core::Scheduler& scheduler, std::function<bool()> settled,
        std::function<ChannelCount()> count);

    // Tells READY=1 the first time every channel has been asked for, or the bound has
    // passed, since the start or the last reload; and STATUS= whenever it changes.
    void check();
    // A reload begins: RELOADING=1, when the manager was told the host was ready. The
    // last refusal stands until this reload ends.
    void reloading();
    // The reload was refused for `reason`: READY=1 at once, as nothing changed, and the
    // reason in the status until a reload is taken.
    void refused(std::string_view reason);
    void stopping();

private:
    // Tells READY=1 when `ready`, and the status line when it has changed, in one
    // notice.
    void tell(bool ready);

    ServiceNotice notice_;
    std::function<bool()> settled_;
    std::function<ChannelCount()> count_;
    core::Alarm bound_;
    bool boundPassed_ = false;
    bool waiting_ = true;
    bool told_ = false;
    bool stopped_ = false;
    std::string refusal_;
    std::string status_;
};

} // namespace host
