#include "service_notice.h"

#include <algorithm>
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

std::string joinedText(ChannelCount count)
{
    return "joined " + std::to_string(count.joined) + " of " + std::to_string(count.total) +
        (count.total == 1 ? " channel" : " channels");
}

Readiness::Readiness(ServiceNotice notice, core::Scheduler& scheduler, std::function<bool()> settled,
    std::function<ChannelCount()> count)
    : notice_(std::move(notice)), settled_(std::move(settled)), count_(std::move(count)), bound_(scheduler)
{
    bound_.onFire = [this] {
        boundPassed_ = true;
        check();
    };
    if (notice_.listening())
        bound_.setIn(kBound);
}

void Readiness::check()
{
    if (notice_.listening() && !stopped_)
        tell(waiting_ && (boundPassed_ || settled_()));
}

void Readiness::reloading()
{
    refusal_.clear();
    // Before the first READY=1 the manager still waits for the start, which goes on.
    if (!told_ || waiting_ || stopped_)
        return;
    waiting_ = true;
    boundPassed_ = false;
    bound_.setIn(kBound);
    // systemd 253 and later want the moment the reload began along with it.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long long const microseconds = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    notice_.send("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(microseconds));
}

void Readiness::refused(std::string_view reason)
{
    // Each notice is lines of KEY=VALUE: a line end in the reason would begin another.
    refusal_.assign(reason);
    std::replace_if(
        refusal_.begin(), refusal_.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; },
        ' ');
    // A reload that changed nothing is over at once; during the start, the start waits on.
    if (notice_.listening() && !stopped_)
        tell(told_ && waiting_);
}

void Readiness::stopping()
{
    waiting_ = false;
    stopped_ = true;
    bound_.cancel();
    notice_.send("STOPPING=1");
}

void Readiness::tell(bool ready)
{
    std::string state;
    if (ready) {
        waiting_ = false;
        told_ = true;
        bound_.cancel();
        state = "READY=1";
    }
    std::string status = joinedText(count_());
    if (!refusal_.empty())
        status += "; the last reload was refused: " + refusal_;
    if (status != status_) {
        status_ = status;
        state += (state.empty() ? "STATUS=" : "\nSTATUS=") + status;
    }
    if (!state.empty())
        notice_.send(state);
}

} // namespace host
