// The team page beside a channel played on the manual clock: while a page's reader
// is held in the record, the channel's state and attempts still reach the page and
// every verdict comes at the moment of its move, since the host never waits on a
// page; once the reader goes on, the page shows what happened meanwhile.

#include "catch_description.h"
#include "drill_list.h"
#include "drillmaster.h"
#include "team_page.h"
#include "testing/fake_channel.h"
#include "testing/session.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Far longer than a page takes on a loaded machine; no test waits it out.
constexpr auto kWait = std::chrono::seconds(30);

// A reader of the record that waits, once it has begun, until the test lets it go on.
class HeldReader {
public:
    explicit HeldReader(std::filesystem::path database) : database_(std::move(database)) {}

    std::unique_ptr<record::Backend> open()
    {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return std::make_unique<record::Store>(
            record::Store::view(database_, practice::drills(), {.ownRecord = false}));
    }
    bool waitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWait, [this] { return held_; });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::filesystem::path database_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

// A page asked for on a socket of its own, read once it has come whole.
class PageRequest {
public:
    PageRequest(std::uint16_t port, std::string const& path)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            std::string const request = "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
            ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
        }
    }
    ~PageRequest() { ::close(fd_); }
    PageRequest(PageRequest const&) = delete;
    PageRequest& operator=(PageRequest const&) = delete;

    std::string answer()
    {
        std::string text;
        auto const giveUp = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < giveUp) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 1000) <= 0)
                continue;
            char buffer[16384];
            ssize_t const got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    int fd_ = -1;
};

class TeamPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        record::Store store = record::Store::open(database, practice::drills());
        store.beginSession("orbhunt", 0);
        page.channel("irc.example.org:6697", "#practice", host, true);
        std::string error;
        ASSERT_TRUE(page.start(error)) << error;
    }
    void TearDown() override { session.app.scheduler().forgetDispatched(publishing); }

    // The drill's lines said since the last look.
    std::vector<std::string> drillLines()
    {
        std::vector<std::string> lines(channel.said.begin() + static_cast<std::ptrdiff_t>(looked), channel.said.end());
        looked = channel.said.size();
        return lines;
    }

    record::testing::TempFolder folder;
    std::filesystem::path const database = folder / "record.sqlite3";
    HeldReader reader{database};
    TeamPage page{{.address = {.host = "127.0.0.1"}, .threads = 1}, database, practice::drills(), {},
        [this](std::atomic<bool> const*) { return reader.open(); }};
    shell::testing::Session session;
    chat::testing::FakeChannel channel{session.app.scheduler(), "#practice", "Practice"};
    Drillmaster host{session.app, channel, practice::drills(),
        {.network = "irc.example.org:6697", .onAttempt = [this](shell::Attempt const& a) { page.attempt(a); }}};
    core::Scheduler::ListenerId const publishing = session.app.scheduler().onDispatched([this] { page.publish(); });
    std::size_t looked = 0;
};

TEST_F(TeamPageTest, AReaderHeldInTheRecordHoldsBackNoVerdict)
{
    PageRequest channelPage(page.port(), "/irc.example.org%3A6697/%23practice/");
    ASSERT_TRUE(reader.waitUntilHeld());

    for (std::string const line : {"!drill orbhunt", "!train", "!delay 0.5", "!time off", "!start"}) {
        session.clock.advance(2500);
        channel.arrive("Alice", line);
    }
    drillLines();
    for (int follow = 0; follow < 3; ++follow) {
        std::vector<std::string> lines;
        for (int step = 0; step < 100 && lines.empty(); ++step) {
            session.clock.advance(100);
            lines = drillLines();
        }
        ASSERT_THAT(lines, ElementsAre(StartsWith("(Wisket)::")));
        channel.arrive("Alice", lines[0].substr(std::string("(Wisket)").size()));
    }
    // The verdict comes with the move itself, the clock unmoved.
    channel.arrive("Alice", "::catches::");
    EXPECT_THAT(drillLines(), ElementsAre("------ CATCHES ------", "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------"));

    // What the host published meanwhile is on the page once its reader goes on.
    reader.release();
    std::string const answer = channelPage.answer();
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK"));
    EXPECT_THAT(answer, HasSubstr("<dd id=\"now-trainee\">Alice</dd>"));
    EXPECT_THAT(answer, HasSubstr("<dd id=\"now-drill\">orbhunt at 0.5 sec</dd>"));
}

TEST_F(TeamPageTest, AnAutoDelayIsShownAsSuch)
{
    reader.release();
    for (std::string const line : {"!drill orbhunt", "!train", "!delay auto"}) {
        session.clock.advance(2500);
        channel.arrive("Alice", line);
    }
    PageRequest channelPage(page.port(), "/irc.example.org%3A6697/%23practice/");
    EXPECT_THAT(channelPage.answer(), HasSubstr("<dd id=\"now-drill\">orbhunt at 2 sec (auto)</dd>"));
}

} // namespace
} // namespace host
