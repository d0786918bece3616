#pragma once

// A client of the bench's own IRC servers: raw lines over a loopback socket, each
// line read with the time its bytes arrived, and the server's pings answered on the
// way. Either one client waits for the line it needs, or a caller polls many of them
// at once on `fd()` and takes their lines as they come. A failure throws.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

class RawClient {
public:
    struct Line {
        std::string text;
        Clock::time_point arrived;
    };

    explicit RawClient(std::uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int const on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
            if (fd_ >= 0)
                close(fd_);
            throw std::runtime_error("a client cannot connect to the server");
        }
    }
    ~RawClient() { close(fd_); }
    RawClient(RawClient const&) = delete;
    RawClient& operator=(RawClient const&) = delete;

    int fd() const { return fd_; }

    // Returns the moment just before the bytes went out.
    Clock::time_point send(std::string const& line)
    {
        std::string const bytes = line + "\r\n";
        Clock::time_point const at = Clock::now();
        if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("a client cannot send");
        return at;
    }

    // Registers as `nick` and waits for the welcome.
    void logIn(std::string const& nick)
    {
        send("NICK " + nick);
        send("USER bench 0 * :Bench");
        waitForNumeric("001");
    }

    // Becomes the server's operator and lifts its flood limits off itself (user
    // mode F), so that its own lines never wait in the server.
    void unthrottle(std::string const& nick, std::string const& name, std::string const& password)
    {
        send("OPER " + name + " " + password);
        waitForNumeric("381");
        send("MODE " + nick + " +F");
        waitFor(
            [&](std::string const& line) {
                return line.find(" MODE " + nick + " :+F") != std::string::npos ||
                    line.find(" MODE " + nick + " +F") != std::string::npos;
            },
            "user mode F");
    }

    // Reads what has come, after a poll said so; false once the server has closed.
    bool receive()
    {
        char buffer[16384];
        ssize_t const got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        Clock::time_point const arrived = Clock::now();
        // As a bot does: what it read is acknowledged now, so that the server's next
        // line to it, held by Nagle's algorithm until then, is not held for the
        // kernel's delayed acknowledgement.
        int const on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
        if (got < 0)
            return true;
        pending_.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end = pending_.find("\r\n"); end != std::string::npos; end = pending_.find("\r\n")) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 2);
            if (line.starts_with("PING "))
                send("PONG " + line.substr(5));
            else
                lines_.push_back({std::move(line), arrived});
        }
        return true;
    }

    // The oldest line read and not yet taken.
    std::optional<Line> next()
    {
        if (lines_.empty())
            return std::nullopt;
        Line line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }

    // Reads until a line passes `test`, dropping those before it, and returns when its
    // bytes arrived.
    Clock::time_point waitFor(std::function<bool(std::string const&)> const& test, std::string const& what,
        std::chrono::milliseconds wait = std::chrono::seconds(10))
    {
        Clock::time_point const deadline = Clock::now() + wait;
        for (;;) {
            while (std::optional<Line> line = next())
                if (test(line->text))
                    return line->arrived;
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd ready{fd_, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
                throw std::runtime_error("a client waited in vain for " + what);
            if (!receive())
                throw std::runtime_error("the server closed a client's connection while it waited for " + what);
        }
    }

    Clock::time_point waitForNumeric(std::string const& code)
    {
        return waitFor([&](std::string const& line) { return line.find(" " + code + " ") != std::string::npos; },
            "the reply " + code);
    }

private:
    int fd_ = -1;
    std::string pending_;
    std::deque<Line> lines_;
};

} // namespace bench
