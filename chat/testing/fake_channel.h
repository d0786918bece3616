#pragma once

// A channel that a drill test plays the server of, on the manual clock: messages
// arrive and the state changes when the test says so, each through the scheduler's
// door as the real client's do, and every line the window says is kept.

#include "channel.h"
#include "timing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace chat::testing {

class FakeChannel final : public Channel {
public:
    explicit FakeChannel(core::Scheduler& scheduler, std::string name = "#practice", std::string nick = "Wisket")
        : scheduler_(scheduler), name_(std::move(name)), nick_(std::move(nick))
    {
        status_.state = ChannelState::Joined;
    }

    std::string const& name() const override { return name_; }
    ChannelStatus const& status() const override { return status_; }
    std::string description() const override
    {
        return name_ + " on irc.test: " + std::to_string(static_cast<int>(status_.state));
    }
    std::string const& nick() const override { return nick_; }
    // Without ASCII case; the real client compares by the server's rule.
    bool sameNick(std::string_view a, std::string_view b) const override
    {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return fold(x) == fold(y); });
    }
    bool send(std::string_view text, Priority priority) override
    {
        if (!status_.inChannel())
            return false;
        said.emplace_back(text);
        if (priority == Priority::Chat)
            chatted.emplace_back(text);
        if (priority == Priority::Verdict)
            verdicts.emplace_back(text);
        return true;
    }
    bool tell(std::string_view nick, std::string_view text) override
    {
        if (!status_.inChannel())
            return false;
        told.push_back(std::string(nick) + " <- " + std::string(text));
        return true;
    }

    // A message to the channel from `nick`, as one line from the server.
    void arrive(std::string nick, std::string text, bool action = false)
    {
        arrive({std::move(nick), std::move(text), action});
    }
    void arrive(ChannelMessage message)
    {
        scheduler_.dispatch([&] {
            if (onMessage)
                onMessage(std::move(message));
        });
    }
    // A member other than the bot goes by `to` from now on, as one line from the server.
    void rename(std::string from, std::string to)
    {
        scheduler_.dispatch([&] {
            if (onRenamed)
                onRenamed(from, to);
        });
    }
    // A member other than the bot parts, quits or is kicked, as one line from the server.
    void leave(std::string nick)
    {
        scheduler_.dispatch([&] {
            if (onLeft)
                onLeft(nick);
        });
    }
    void setStatus(ChannelStatus status)
    {
        scheduler_.dispatch([&] {
            status_ = std::move(status);
            if (onStatusChanged)
                onStatusChanged();
        });
    }

    // Every line said; those of them said as chat rather than as the drill's, and as
    // the referee's verdicts.
    std::vector<std::string> said;
    std::vector<std::string> chatted;
    std::vector<std::string> verdicts;
    // Every line told a member alone, as "nick <- text".
    std::vector<std::string> told;

private:
    core::Scheduler& scheduler_;
    std::string name_;
    std::string nick_;
    ChannelStatus status_;
};

} // namespace chat::testing
