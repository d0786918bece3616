// A bot to play against by hand from any IRC client: it joins the channel of the
// address it is given, prints how the connection stands and what arrives, and echoes
// every message into the channel as the practice window would post it.
//
//     practice_irc_bot irc://127.0.0.1:6667/#practice [NICK] [--insecure]
//
// A password, when the server needs one, comes from PRACTICE_IRC_PASSWORD.

#include "socket_channel.h"
#include "steady_loop.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s irc://host[:port]/#channel [NICK] [--insecure]\n", argv[0]);
        return 2;
    }
    irc::ParsedAddress parsed = irc::parseChannelUrl(argv[1]);
    if (!parsed.address) {
        std::fprintf(stderr, "%s: %s\n", argv[0], parsed.error.c_str());
        return 2;
    }
    irc::ConnectionConfig config;
    config.nick = "Wisket";
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--insecure")
            config.insecure = true;
        else
            config.nick = argv[i];
    }
    if (std::getenv("PRACTICE_IRC_PASSWORD")) {
        irc::SecretRead read = irc::readSecretEnvironment("PRACTICE_IRC_PASSWORD");
        if (!read.secret) {
            std::fprintf(stderr, "%s: %s\n", argv[0], read.error.c_str());
            return 2;
        }
        config.password = std::move(*read.secret);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    net::SteadyLoop loop;
    net::SocketChannel irc(loop.scheduler, *parsed.address, {}, std::move(config));
    chat::Channel& channel = irc.channel();
    channel.onStatusChanged = [&] { std::printf("* %s\n", channel.description().c_str()); };
    channel.onMessage = [&](chat::ChannelMessage const& message) {
        std::string const line = "(" + message.nick + ")" + message.text;
        std::printf("%s\n", line.c_str());
        channel.say(line);
    };
    return QCoreApplication::exec();
}
