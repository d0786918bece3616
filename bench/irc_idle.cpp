// A connected bot at rest, for the idle cost of a channel: it starts its own ngIRCd
// on loopback, joins a channel there and then only waits for the server, as a
// practice window joined to a quiet channel does. The runner samples this process,
// not the server's. SIGTERM ends it, and the server with it.

#include "socket_channel.h"
#include "steady_loop.h"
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
    net::SteadyLoop loop;
    net::SocketChannel irc(loop.scheduler, server.address("#practice"), {}, {.nick = "Wisket"});
    irc.channel().onStatusChanged = [&] {
        if (irc.channel().status().state > chat::ChannelState::Joined)
            std::fprintf(stderr, "bench_irc_idle: %s\n", irc.channel().description().c_str());
    };
    return QCoreApplication::exec();
}
