#include "log.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

// A file of the test's own, open, and its "DEVICE:INODE" as systemd writes it.
class StreamFile {
public:
    StreamFile()
    {
        char name[] = "/tmp/practice-log-XXXXXX";
        fd_ = ::mkstemp(name);
        if (fd_ >= 0)
            ::unlink(name);
        struct stat status {};
        if (fd_ >= 0 && ::fstat(fd_, &status) == 0)
            identity_ = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    }
    ~StreamFile() { ::close(fd_); }
    StreamFile(StreamFile const&) = delete;
    StreamFile& operator=(StreamFile const&) = delete;

    int fd() const { return fd_; }
    std::string const& identity() const { return identity_; }

private:
    int fd_ = -1;
    std::string identity_;
};

TEST(Log, StandardErrorIsTheJournalOnlyWhereJournalStreamNamesItsDeviceAndInode)
{
    StreamFile ours;
    StreamFile other;
    ASSERT_FALSE(ours.identity().empty());
    std::string const device = ours.identity().substr(0, ours.identity().find(':'));
    struct Case {
        std::string value;
        bool journal;
    };
    Case const cases[] = {
        {ours.identity(), true},
        {other.identity(), false},
        {device + ":", false},
        {":" + ours.identity().substr(device.size() + 1), false},
        {ours.identity() + "x", false},
        {ours.identity() + ":1", false},
        {"-" + ours.identity(), false},
        {"", false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(isJournalStream(ours.fd(), c.value.c_str()), c.journal) << c.value;
    EXPECT_FALSE(isJournalStream(ours.fd(), nullptr));
    // A stream closed since systemd named it is no stream of the journal.
    EXPECT_FALSE(isJournalStream(-1, ours.identity().c_str()));
}

TEST(Log, EachLineBeginsWithItsPriorityOnlyForTheJournal)
{
    EXPECT_EQ(logLines(Priority::Error, "drillhost: drillhost.toml:2: network.url", true),
        "<3>drillhost: drillhost.toml:2: network.url\n");
    EXPECT_EQ(logLines(Priority::Warning, "not reloaded", true), "<4>not reloaded\n");
    EXPECT_EQ(logLines(Priority::Notice, "the login changes", true), "<5>the login changes\n");
    EXPECT_EQ(logLines(Priority::Info, "joined", true), "<6>joined\n");
    EXPECT_EQ(logLines(Priority::Warning, "not reloaded", false), "not reloaded\n");
    // No line of a text that holds several can be read at another priority, or as its
    // own: one that begins "<3>" stays the warning's.
    EXPECT_EQ(logLines(Priority::Warning, "first\n<3>second\n", true), "<4>first\n<4><3>second\n");
    EXPECT_EQ(logLines(Priority::Info, "first\nsecond", false), "first\nsecond\n");
}

} // namespace
} // namespace host
