#include "service_notice.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace host {

ServiceNotice ServiceNotice::fromEnvironment()
{
    char const* const socket = std::getenv("NOTIFY_SOCKET");
    return ServiceNotice(socket ? socket : "");
}

ServiceNotice::ServiceNotice(std::string socket)
{
    // systemd names only these two kinds; a relative path would depend on the folder
    // the host happens to run in.
    bool const named = socket.size() > 1 && (socket.front() == '/' || socket.front() == '@');
    if (named && socket.size() < sizeof(sockaddr_un::sun_path))
        socket_ = std::move(socket);
}

bool ServiceNotice::send(std::string_view state) const
{
    if (socket_.empty())
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_.data(), socket_.size());
    // An abstract name is the bytes after a leading NUL, with no NUL at its end.
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_.size());
    if (socket_.front() == '@')
        address.sun_path[0] = '\0';
    else
        ++length;
    int const fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ssize_t const sent =
        ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr const*>(&address), length);
    ::close(fd);
    return sent == static_cast<ssize_t>(state.size());
}

Readiness::Readiness(ServiceNotice notice, std::function<bool()> settled)
    : notice_(std::move(notice)), settled_(std::move(settled))
{
}

void Readiness::check()
{
    if (!waiting_ || !settled_())
        return;
    waiting_ = false;
    told_ = true;
    notice_.send("READY=1");
}

void Readiness::reloading()
{
    // Before the first READY=1 the manager still waits for the start, which goes on.
    if (!told_ || waiting_)
        return;
    waiting_ = true;
    // systemd 253 and later want the moment the reload began along with it.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long long const microseconds = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    notice_.send("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(microseconds));
}

void Readiness::stopping()
{
    waiting_ = false;
    notice_.send("STOPPING=1");
}

} // namespace host
