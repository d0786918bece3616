/*
 * Checks that notices meant for a service manager arrive at a local datagram socket, and that
 * ready, reload and stop notices go out once each and in order. Every test binds a real socket
 * first, then points the code at it through NOTIFY_SOCKET or by handing over its name, and reads
 * back what was queued. The environment belongs to the whole process, so a scoped helper puts the
 * old value back.
 */
#include "service_notice.h"

#include <gmock/gmock.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// A service manager's end: a datagram socket bound to a path in a folder of the
// test's own, or to a name in the abstract namespace. A local datagram is queued by
// the time its send returns, so what was sent is read without waiting.
class Manager {
public:
    explicit Manager(bool abstract)
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socklen_t length = 0;
        if (abstract) {
            name_ = "@practice-notice-" + std::to_string(::getpid());
            // The '@' only stands for the zero byte that starts an abstract name, so it is skipped
            // and sun_path[0] stays zero.
            std::memcpy(address.sun_path + 1, name_.data() + 1, name_.size() - 1);
            // Every byte within the length belongs to an abstract name, so trailing zeros must not
            // be counted: "@practice-notice-42" gives the offset plus 19.
            length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name_.size());
        } else {
            // A writable array, because mkdtemp puts the folder's real name over the X's.
            char folder[] = "/tmp/practice-notice-XXXXXX";
            folder_ = ::mkdtemp(folder) ? folder : "";
            name_ = folder_ + "/notify";
            std::memcpy(address.sun_path, name_.c_str(), name_.size() + 1);
            length = sizeof address;
        }
        // A constructor cannot use ASSERT_TRUE, so the result is kept for the test to check.
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr const*>(&address), length) == 0;
    }
    ~Manager()
    {
        ::close(fd_);
        // Empty for an abstract name, which leaves nothing on disk. The socket file must go before
        // its folder, since rmdir takes only an empty one.
        if (!folder_.empty()) {
            ::unlink(name_.c_str());
            ::rmdir(folder_.c_str());
        }
    }
    Manager(Manager const&) = delete;
    Manager& operator=(Manager const&) = delete;

    bool bound() const { return bound_; }
    std::string const& name() const { return name_; }

    // Every notice received so far, oldest first.
    std::vector<std::string> received()
    {
        std::vector<std::string> notices;
        char buffer[512];
        for (;;) {
            // Each call takes one whole datagram off the queue, so a later received() returns only
            // what came since. An empty queue gives -1 instead of blocking, which ends the loop.
            ssize_t const size = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (size < 0)
                return notices;
            notices.emplace_back(buffer, static_cast<std::size_t>(size));
        }
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    std::string folder_;
    std::string name_;
};

// Sets NOTIFY_SOCKET for the test's length, or unsets it.
class NotifySocket {
public:
    explicit NotifySocket(std::optional<std::string> value)
    {
        // Copied, since setenv may invalidate the pointer that getenv returned.
        if (char const* was = std::getenv("NOTIFY_SOCKET"))
            was_ = was;
        if (value)
            ::setenv("NOTIFY_SOCKET", value->c_str(), 1);
        else
            ::unsetenv("NOTIFY_SOCKET");
    }
    ~NotifySocket()
    {
        if (was_)
            ::setenv("NOTIFY_SOCKET", was_->c_str(), 1);
        else
            ::unsetenv("NOTIFY_SOCKET");
    }

private:
    std::optional<std::string> was_;
};

TEST(ServiceNotice, ReachesTheSocketOfNotifySocketByPathOrAbstractName)
{
    for (bool const abstract : {false, true}) {
        Manager manager(abstract);
        ASSERT_TRUE(manager.bound()) << manager.name();
        NotifySocket const variable(manager.name());
        ServiceNotice const notice = ServiceNotice::fromEnvironment();
        EXPECT_TRUE(notice.listening());
        EXPECT_TRUE(notice.send("READY=1"));
        EXPECT_THAT(manager.received(), ElementsAre("READY=1")) << manager.name();
    }
}

TEST(ServiceNotice, TellsNoOneWithoutASocketItCanName)
{
    Manager manager(false);
    ASSERT_TRUE(manager.bound());
    // A relative path would be read from whatever folder the host runs in.
    std::string const relative = manager.name().substr(1);
    // The last value is 201 characters long, more than the 108 bytes of sun_path on Linux.
    for (std::optional<std::string> const& value :
        {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("@"),
            std::optional<std::string>(relative), std::optional<std::string>("/" + std::string(200, 'x'))}) {
        NotifySocket const variable(value);
        ServiceNotice const notice = ServiceNotice::fromEnvironment();
        EXPECT_FALSE(notice.listening()) << value.value_or("(unset)");
        EXPECT_FALSE(notice.send("READY=1"));
    }
    EXPECT_THAT(manager.received(), IsEmpty());
}

TEST(Readiness, TellsReadyOnceSettledAndAgainAfterEachReload)
{
    Manager manager(true);
    ASSERT_TRUE(manager.bound());
    bool settled = false;
    // The lambda holds a reference, so changing `settled` alters what the next check() sees.
    Readiness readiness(ServiceNotice(manager.name()), [&settled] { return settled; });

    // A reload before the start is told goes into the start.
    readiness.check();
    readiness.reloading();
    readiness.check();
    EXPECT_THAT(manager.received(), IsEmpty());
    settled = true;
    readiness.check();
    readiness.check();
    EXPECT_THAT(manager.received(), ElementsAre("READY=1"));

    readiness.reloading();
    // Unsettled again, so this check() must hold READY=1 back and leave the reload notice alone in
    // the queue.
    settled = false;
    readiness.check();
    std::vector<std::string> const reloading = manager.received();
    ASSERT_EQ(reloading.size(), 1U);
    EXPECT_THAT(reloading[0], MatchesRegex("RELOADING=1\nMONOTONIC_USEC=[1-9][0-9]*"));
    settled = true;
    readiness.check();
    readiness.stopping();
    readiness.check();
    // The check() after stopping() adds nothing.
    EXPECT_THAT(manager.received(), ElementsAre("READY=1", "STOPPING=1"));
}

} // namespace
} // namespace host
