#pragma once

// SIGHUP, and SIGTERM and SIGINT, reach the event loop: a handler only writes a byte
// into a socket pair, which the loop reads, so that what they ask for runs as any
// other event. One process has one of these.

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>

namespace host {

class Signals {
public:
    Signals();
    ~Signals();
    Signals(Signals const&) = delete;
    Signals& operator=(Signals const&) = delete;

    // Takes the signals from now on; false, with `error` saying why, when it cannot.
    bool install(std::string& error);

    // SIGHUP: read the configuration again.
    std::function<void()> onReload;
    // SIGTERM or SIGINT: stop.
    std::function<void()> onStop;

private:
    void arrived();

    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace host
