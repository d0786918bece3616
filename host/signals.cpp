/*
 * Carries a signal from its handler to the event loop: onSignal() writes one byte to
 * signalSockets[0], the notifier on signalSockets[1] wakes the loop, and arrived() turns the byte
 * into a call of onReload or onStop.
 */
#include "signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace host {

namespace {

// The handler's end, and the loop's.
int signalSockets[2] = {-1, -1};

extern "C" void onSignal(int signal)
{
    char const byte = signal == SIGHUP ? 'h' : 't';
    [[maybe_unused]] ssize_t const written = ::write(signalSockets[0], &byte, 1);
}

} // namespace

Signals::Signals() = default;

Signals::~Signals()
{
    notifier_.reset();
}

bool Signals::install(std::string& error)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        error = std::string("socketpair: ") + std::strerror(errno);
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalSockets[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { arrived(); });
    // The handlers come last, so that none runs before the sockets it writes to exist; when
    // socketpair() fails, the signals keep their earlier actions.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    return true;
}

void Signals::arrived()
{
    char byte = 0;
    // One byte is taken per activation; bytes left over activate the notifier again, so two
    // signals give two calls.
    [[maybe_unused]] ssize_t const read = ::read(signalSockets[1], &byte, 1);
    std::function<void()> const& asked = byte == 'h' ? onReload : onStop;
    if (asked)
        asked();
}

} // namespace host
