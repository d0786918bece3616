#pragma once

// What the host tells the service manager about itself, in the protocol systemd
// reads on the socket named by $NOTIFY_SOCKET: one datagram per notice, lines of
// KEY=VALUE. Without that variable, as when started from a terminal, it tells no one.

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

// When the host is ready: once at the start, when every channel has been asked for,
// and again after each reload, which the manager sees begin and end. `settled`
// tells whether every channel has been asked for; `check` is called after each event.
class Readiness {
public:
    Readiness(ServiceNotice notice, std::function<bool()> settled);

    // Tells READY=1 the first time every channel has been asked for since the start
    // or the last reload.
    void check();
    // A reload begins: RELOADING=1, when the manager was told the host was ready.
    void reloading();
    void stopping();

private:
    ServiceNotice notice_;
    std::function<bool()> settled_;
    bool waiting_ = true;
    bool told_ = false;
};

} // namespace host
