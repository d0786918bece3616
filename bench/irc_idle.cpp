// A connected bot at rest, for the idle cost of a channel: it starts its own ngIRCd
// on loopback, joins a channel there and then only waits for the server, as a
// practice window joined to a quiet channel does. The runner samples this process,
// not the server's. SIGTERM ends it, and the server with it.

#include "client.h"
#include "irc_socket.h"
#include "qt_driver.h"
#include "testing/irc_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

int quitPipe[2] = {-1, -1};

void requestQuit(int)
{
    char const byte = 0;
    [[maybe_unused]] auto const written = write(quitPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (pipe(quitPipe) != 0)
        return 2;
    QSocketNotifier quit(quitPipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    std::signal(SIGTERM, requestQuit);

    net::testing::IrcServer server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_irc_idle: %s\n", server.error().c_str());
        return 2;
    }
    core::SteadyClock clock;
    core::StateJournal journal;
    core::Scheduler scheduler(clock, journal);
    net::QtDriver driver(scheduler);
    core::MersenneRandom random;
    net::IrcSocket socket;
    irc::ClientConfig config;
    config.address = *irc::parseChannelUrl(server.url("#practice")).address;
    config.nick = "Wisket";
    irc::IrcClient client(scheduler, socket, random, std::move(config));
    client.onStatusChanged = [&] {
        if (client.status().state > chat::ChannelState::Joined)
            std::fprintf(stderr, "bench_irc_idle: %s\n", client.description().c_str());
    };
    client.start();
    int const status = QCoreApplication::exec();
    client.stop();
    return status;
}
