#pragma once

// A transport that a test plays the server with: it accepts or refuses the
// connection, says lines, hangs up, stops taking bytes, and reads back every line
// the bot sent.

#include "message.h"
#include "transport.h"

#include <string>
#include <string_view>
#include <vector>

namespace irc::testing {

class ScriptedTransport final : public Transport {
public:
    void connect(Endpoint const& endpoint) override
    {
        endpoints.push_back(endpoint);
        open = true;
        unacknowledgedBytes = 0;
    }
    void send(std::string_view bytes) override
    {
        if (!open)
            return;
        // Every send is one whole line of at most 512 bytes, with CR LF at its end
        // only and no NUL.
        bool const whole = bytes.size() >= 2 && bytes.size() <= kMaxLineBytes && bytes.ends_with("\r\n") &&
            bytes.substr(0, bytes.size() - 2).find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
        if (!whole)
            malformed.emplace_back(bytes);
        if (!taking)
            unacknowledgedBytes += bytes.size();
        sent.emplace_back(bytes.substr(0, bytes.size() >= 2 ? bytes.size() - 2 : 0));
    }
    void close() override
    {
        if (open)
            ++closes;
        open = false;
    }
    void abort() override
    {
        if (open)
            ++aborts;
        open = false;
    }
    std::size_t unacknowledged() const override { return open ? unacknowledgedBytes : 0; }

    void accept() { onConnected(); }
    void hangUp(std::string const& reason)
    {
        open = false;
        onDisconnected(reason);
    }
    void rejectCertificate(std::string const& reason)
    {
        open = false;
        onTlsError(reason);
    }
    // Says one line or more, each ended by CR LF.
    void says(std::string_view lines) { onReceived(lines); }
    void saysLine(std::string_view line) { onReceived(std::string(line) + "\r\n"); }

    // The lines sent since the last call, without their CR LF.
    std::vector<std::string> take()
    {
        std::vector<std::string> lines;
        lines.swap(sent);
        return lines;
    }

    std::vector<Endpoint> endpoints;
    std::vector<std::string> sent;
    std::vector<std::string> malformed;
    bool open = false;
    int closes = 0;
    int aborts = 0;
    // Whether the server's side takes what is sent (acknowledges it) at once; while it
    // does not, what is sent counts as unacknowledged.
    bool taking = true;
    std::size_t unacknowledgedBytes = 0;
};

} // namespace irc::testing
