#pragma once

// One HTTP GET on a connection of its own, for the page's benchmarks: the status
// line and the whole body, chunks joined, and how long it took from connect to the
// last byte.

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

struct HttpAnswer {
    int status = 0;
    std::size_t bytes = 0;
    std::chrono::steady_clock::duration took{};
};

inline std::optional<HttpAnswer> httpGet(std::uint16_t port, std::string const& path)
{
    auto const started = std::chrono::steady_clock::now();
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    std::string const request = "GET " + path + " HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string text;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10'000) <= 0)
            break;
        char buffer[65536];
        ssize_t const got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    HttpAnswer answer{.took = std::chrono::steady_clock::now() - started};
    if (text.size() < 12 || !text.starts_with("HTTP/1.1 "))
        return std::nullopt;
    answer.status = std::stoi(text.substr(9, 3));
    std::size_t const body = text.find("\r\n\r\n");
    answer.bytes = body == std::string::npos ? 0 : text.size() - body - 4;
    return answer;
}

} // namespace bench
