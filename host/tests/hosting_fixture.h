#pragma once

// The hosting on the manual clock, each connection's server played by the test
// through a scripted transport, and every line of the log kept.

#include "drill_list.h"
#include "hosting.h"
#include "testing/scripted_transport.h"
#include "testing/session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host::testing {

class HostingTest : public ::testing::Test {
protected:
    // A configuration of the networks named, each with its channels.
    struct Named {
        std::string host;
        std::vector<std::string> channels;
        std::string passwordFile = {};
    };
    static Config configOf(std::vector<Named> const& networks)
    {
        Config config;
        for (Named const& named : networks) {
            NetworkConfig network{.server = {named.host, irc::kPlainPort, false}, .passwordFile = named.passwordFile};
            for (std::string const& channel : named.channels)
                network.channels.push_back({.name = channel});
            config.networks.push_back(std::move(network));
        }
        return config;
    }

    void joinAll(Config const& config)
    {
        for (NetworkConfig const& network : config.networks)
            for (ChannelConfig const& channel : network.channels)
                hosting.join(network, channel);
        session.app.dispatch([this] { hosting.start(); });
    }

    // Plays `server` up to the end of the greeting, when the channels ask to join.
    void registerOn(irc::testing::ScriptedTransport& server)
    {
        server.accept();
        server.saysLine(":irc.test CAP * LS :multi-prefix");
        session.clock.advance(1000);
        server.saysLine(":irc.test 001 Practice :Welcome");
        server.saysLine(":irc.test 376 Practice :End of MOTD");
        session.clock.advance(1000);
    }

    // The lines of the log, without their priority.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> texts;
        for (auto const& [text, priority] : logged)
            texts.push_back(text);
        return texts;
    }

    shell::testing::Session session;
    // The servers, in the order their connections were made.
    std::vector<irc::testing::ScriptedTransport*> servers;
    std::vector<std::pair<std::string, Priority>> logged;
    Hosting hosting{session.app, session.random, practice::drills(),
        [this] {
            auto transport = std::make_unique<irc::testing::ScriptedTransport>();
            servers.push_back(transport.get());
            return transport;
        },
        [](std::string const& path, std::string& error) -> std::optional<std::string> {
            if (path == "/run/pass")
                return "sesame";
            error = "cannot be read: No such file or directory";
            return std::nullopt;
        },
        [this](std::string const& text, Priority priority) { logged.emplace_back(text, priority); }};
};

} // namespace host::testing
