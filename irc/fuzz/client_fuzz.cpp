// A server that sends anything at all, at any time, to a connection with two
// channels: it must not crash, and every line it sends must stay one line of at
// most 512 bytes.

#include "connection.h"
#include "membership.h"
#include "testing/fixed_environment.h"
#include "testing/scripted_transport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    core::ManualClock clock;
    core::StateJournal journal;
    core::Scheduler scheduler{clock, journal};
    core::testing::ScriptedRandom random;
    irc::testing::ScriptedTransport server;
    irc::ConnectionConfig config;
    config.nick = "W-Player-Postion";
    config.password = irc::Secret(std::string("secret"));
    irc::Connection connection(
        scheduler, server, random, irc::ServerAddress{"irc.test", irc::kPlainPort, false}, std::move(config));
    irc::Membership client(connection, "#practice", "key");
    irc::Membership other(connection, "#other");
    client.onMessage = [&](irc::ChatMessage const& message) { client.say(message.text, irc::Priority::Drill); };
    other.onMessage = [&](irc::ChatMessage const& message) { other.say(message.text, irc::Priority::Chat); };
    connection.onPrivateMessage = [&](irc::ChatMessage const& message) {
        other.say(message.text, irc::Priority::Drill);
        client.tell(message.nick, message.account.value_or(message.text));
    };
    client.onLeft = [&](std::string const& nick) { other.say(nick, irc::Priority::Chat); };
    connection.start();
    server.accept();

    // The input is pieces of server bytes, each after a byte that says what happens
    // first: time passes, the connection drops, or the bot speaks.
    std::string_view rest(reinterpret_cast<char const*>(data), size);
    while (!rest.empty()) {
        auto const control = static_cast<unsigned char>(rest.front());
        rest.remove_prefix(1);
        std::size_t const length = std::min<std::size_t>(rest.size(), 1 + static_cast<std::size_t>(control & 0x3F) * 8);
        switch (control >> 6) {
        case 0:
            clock.advance(static_cast<int>(control) * 1000);
            break;
        case 1:
            if (server.open)
                server.hangUp("lost");
            clock.advance(61'000);
            if (server.open)
                server.accept();
            break;
        case 2:
            client.say(rest.substr(0, length), irc::Priority::Drill);
            break;
        default:
            break;
        }
        if (server.open)
            server.says(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    clock.advance(120'000);
    if (!server.malformed.empty())
        __builtin_trap();
    return 0;
}
