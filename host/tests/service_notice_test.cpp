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
using ::testing::ElementsAreArray;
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

// What the manager hears of the host's start and reloads: READY=1 once every channel
// has been asked for or the bound has passed, the status line whenever it changes,
// each reload's beginning and end, and a refused reload's reason until one is taken.
TEST(Readiness, TellsReadyAndTheStatusAtEachStepOfTheStartAndTheReloads)
{
    // One step: what changed before it, then the step itself.
    struct Step {
        enum class Do { Check, Advance, Reload, RefusedReload, Stop } what = Do::Check;
        int ms = 0;
        std::string reason;
        std::optional<bool> settled;
        std::optional<ChannelCount> count;
    };
    using Do = Step::Do;
    constexpr int kBound = static_cast<int>(Readiness::kBound.count()) * 1000;
    std::string const reloading = "RELOADING=1\nMONOTONIC_USEC=[1-9][0-9]*";
    struct Case {
        char const* name;
        std::vector<Step> steps;
        // Every notice, in order, as a regular expression.
        std::vector<std::string> notices;
    };
    Case const cases[] = {
        {"a start whose channels are asked for and then joined",
            {{.count = ChannelCount{0, 2}}, {.settled = true}, {.count = ChannelCount{1, 2}},
                {.count = ChannelCount{2, 2}}, {.what = Do::Advance, .ms = kBound}},
            {"STATUS=joined 0 of 2 channels", "READY=1", "STATUS=joined 1 of 2 channels",
                "STATUS=joined 2 of 2 channels"}},
        // A server down counts as asked for at once.
        {"a start with its only server down", {{.settled = true, .count = ChannelCount{0, 1}}},
            {"READY=1\nSTATUS=joined 0 of 1 channel"}},
        {"a start held by a silent server until the bound",
            {{.count = ChannelCount{1, 2}}, {.what = Do::Advance, .ms = kBound - 1}, {.what = Do::Advance, .ms = 1},
                {.what = Do::Advance, .ms = 60'000}},
            {"STATUS=joined 1 of 2 channels", "READY=1"}},
        {"a reload that joins a channel",
            {{.settled = true, .count = ChannelCount{1, 1}}, {.what = Do::Reload, .settled = false},
                {.count = ChannelCount{1, 2}}, {.settled = true}, {.count = ChannelCount{2, 2}}},
            {"READY=1\nSTATUS=joined 1 of 1 channel", reloading, "STATUS=joined 1 of 2 channels", "READY=1",
                "STATUS=joined 2 of 2 channels"}},
        {"a reload held by a silent server until the bound",
            {{.settled = true, .count = ChannelCount{1, 1}}, {.what = Do::Advance, .ms = kBound},
                {.what = Do::Reload, .settled = false}, {.what = Do::Advance, .ms = kBound - 1},
                {.what = Do::Advance, .ms = 1}},
            {"READY=1\nSTATUS=joined 1 of 1 channel", reloading, "READY=1"}},
        // Refused, the reload is over at once; its reason, line ends and all, stays until
        // a reload is taken.
        {"a refused reload, then one taken",
            {{.settled = true, .count = ChannelCount{1, 1}},
                {.what = Do::RefusedReload, .reason = "drillhost.toml:3: network.url:\nREADY=1"},
                {.count = ChannelCount{0, 1}}, {.what = Do::Reload}, {}},
            {"READY=1\nSTATUS=joined 1 of 1 channel", reloading,
                "READY=1\nSTATUS=joined 1 of 1 channel; the last reload was refused: drillhost.toml:3: "
                "network.url: READY=1",
                "STATUS=joined 0 of 1 channel; the last reload was refused: drillhost.toml:3: network.url: READY=1",
                reloading, "READY=1\nSTATUS=joined 0 of 1 channel"}},
        // Before the first READY=1 the manager waits for the start: a reload then goes
        // into it, and a refusal only shows in the status.
        {"a reload refused during the start",
            {{.count = ChannelCount{0, 1}}, {.what = Do::RefusedReload, .reason = "bad"}, {.settled = true}},
            {"STATUS=joined 0 of 1 channel", "STATUS=joined 0 of 1 channel; the last reload was refused: bad",
                "READY=1"}},
        {"a stop", {{.settled = true}, {.what = Do::Stop}, {.count = ChannelCount{0, 1}}, {.what = Do::Reload}},
            {"READY=1\nSTATUS=joined 0 of 0 channels", "STOPPING=1"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Manager manager(true);
        ASSERT_TRUE(manager.bound());
        core::ManualClock clock;
        core::StateJournal journal;
        core::Scheduler scheduler(clock, journal);
        bool settled = false;
        ChannelCount count;
        Readiness readiness(
            ServiceNotice(manager.name()), scheduler, [&settled] { return settled; }, [&count] { return count; });
        for (Step const& step : c.steps) {
            settled = step.settled.value_or(settled);
            count = step.count.value_or(count);
            switch (step.what) {
            case Do::Check:
                break;
            case Do::Advance:
                clock.advance(step.ms);
                break;
            case Do::Reload:
                readiness.reloading();
                break;
            case Do::RefusedReload:
                // As the host does: the reload runs right after it begins.
                readiness.reloading();
                readiness.refused(step.reason);
                break;
            case Do::Stop:
                readiness.stopping();
                break;
            }
            // As the host does after every event.
            readiness.check();
        }
        std::vector<std::string> const notices = manager.received();
        std::vector<::testing::Matcher<std::string>> expected;
        for (std::string const& notice : c.notices)
            expected.push_back(MatchesRegex(notice));
        EXPECT_THAT(notices, ElementsAreArray(expected));
    }
}

TEST(Readiness, TellsNothingWithoutAManager)
{
    core::ManualClock clock;
    core::StateJournal journal;
    core::Scheduler scheduler(clock, journal);
    int asked = 0;
    Readiness readiness(
        ServiceNotice(), scheduler, [&asked] { return ++asked > 0; },
        [&asked] {
            ++asked;
            return ChannelCount{};
        });
    readiness.check();
    // No timer is left to wake the host for the bound.
    EXPECT_FALSE(clock.nextDueDelay());
    EXPECT_EQ(asked, 0);
}

} // namespace
} // namespace host
