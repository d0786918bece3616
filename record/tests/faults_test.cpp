#include "catch_description.h"
#include "store.h"
#include "testing/child_process.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <csignal>
#include <regex>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace record {
namespace {

namespace fs = std::filesystem;
using shell::testing::Report;
using shell::testing::runInChild;
using testing::TempFolder;

std::string integrityOf(fs::path const& path)
{
    sqlite::Connection connection(path);
    sqlite::Statement check = connection.prepare("PRAGMA integrity_check");
    return check.step() ? check.text(0) : "";
}

Fault faultOpening(fs::path const& path, Store::Options options = {})
{
    try {
        Store::open(path, options);
    } catch (StoreError const& error) {
        return error.fault();
    }
    return Fault::Failed;
}

TEST(StoreFaultTest, ADamagedFileIsKeptAsideUnderADatedNameAndAFreshOneBegins)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    std::string const damaged = "this was a practice record until a disk sector went bad" + std::string(4000, 'x');
    testing::writeFile(path, damaged);
    testing::writeFile(folder / "record.sqlite3-wal", "the damaged file's WAL");

    Store store = Store::open(path);
    ASSERT_TRUE(store.keptAside());
    fs::path const aside = *store.keptAside();
    EXPECT_TRUE(std::regex_match(
        aside.filename().string(), std::regex(R"(record\.sqlite3\.damaged-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d)")))
        << aside;
    EXPECT_TRUE(testing::contentsOf(aside) == damaged);
    // The WAL goes along, named so that SQLite finds it beside the kept file.
    EXPECT_EQ(testing::contentsOf(aside.string() + "-wal"), "the damaged file's WAL");
    store.append(store.beginSession("orbhunt", 1), testing::follow(2, 300));
    EXPECT_EQ(store.count(), 1);
}

TEST(StoreFaultTest, AKeptFileIsNeverOverwrittenByTheNextOne)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    auto const now = std::chrono::system_clock::now();
    testing::writeFile(path, "first damage");
    fs::path const first = Store::keepAside(path, std::nullopt, now);
    testing::writeFile(path, "second damage, the same second");
    fs::path const second = Store::keepAside(path, std::nullopt, now);
    EXPECT_EQ(second.string(), first.string() + "-2");
    EXPECT_EQ(testing::contentsOf(first), "first damage");
    EXPECT_EQ(testing::contentsOf(second), "second damage, the same second");
    EXPECT_FALSE(fs::exists(path));
}

TEST(StoreFaultTest, OnlyTheDamagedFileItselfIsMovedAside)
{
    // Another program may have kept the damaged file aside and begun a fresh one
    // already: that one stays where it is.
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    testing::writeFile(path, "damaged");
    Store::Identity const damaged = {1, 2};
    EXPECT_EQ(Store::keepAside(path, damaged), fs::path());
    EXPECT_EQ(testing::contentsOf(path), "damaged");
}

TEST(StoreFaultTest, AFolderThatCannotBeMadeTurnsTheRecordOff)
{
    TempFolder folder;
    testing::writeFile(folder / "plain-file", "");
    EXPECT_EQ(faultOpening(folder / "plain-file" / "practice-suite" / "record.sqlite3"), Fault::Folder);
}

// Runs `body` in a child that cannot override file permissions: as root the child
// gives the folder to nobody and becomes nobody, since root writes into a
// read-only folder all the same.
void withoutPrivileges(TempFolder const& folder, std::function<int(Report const&)> const& body)
{
    shell::testing::ChildOutcome const outcome = runInChild([&](Report const& report) {
        if (geteuid() == 0) {
            uid_t const nobody = 65534;
            std::error_code error;
            for (auto const& entry : fs::recursive_directory_iterator(folder.path()))
                if (lchown(entry.path().c_str(), nobody, nobody) != 0)
                    return 3;
            if (chown(folder.path().c_str(), nobody, nobody) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                return 3;
        }
        return body(report);
    });
    ASSERT_TRUE(outcome.exited);
    ASSERT_NE(outcome.status, 3) << "could not give up root";
    EXPECT_EQ(outcome.status, 0) << outcome.report;
}

TEST(StoreFaultTest, AReadOnlyFolderTurnsTheRecordOffAndKeepsWhatItHolds)
{
    TempFolder folder;
    auto const path = folder / "data" / "record.sqlite3";
    {
        Store store = Store::open(path);
        store.append(store.beginSession("orbhunt", 1), testing::follow(2, 300));
    }
    withoutPrivileges(folder, [&](Report const& report) {
        fs::permissions(path.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        if (access(path.parent_path().c_str(), W_OK) == 0) {
            report("the folder stayed writable");
            return 1;
        }
        for (auto const& target : {path, folder / "fresh" / "record.sqlite3"}) {
            if (target.parent_path() != path.parent_path()) {
                fs::create_directory(target.parent_path());
                fs::permissions(target.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
            }
            Fault const fault = faultOpening(target);
            if (fault != Fault::ReadOnly) {
                report(target.string() + ": fault " + std::to_string(static_cast<int>(fault)));
                return 1;
            }
        }
        return 0;
    });
    fs::permissions(path.parent_path(), fs::perms::owner_all);
    EXPECT_EQ(Store::open(path).count(), 1);
}

TEST(StoreFaultTest, AFileLockedByAnotherProgramTurnsTheRecordOff)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    Store::open(path);
    sqlite::Connection other(path);
    other.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");
    EXPECT_EQ(faultOpening(path, {.busyTimeoutMs = 0}), Fault::Locked);
}

TEST(StoreFaultTest, AFullDiskKeepsEveryCommittedAttempt)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    Store::open(path);
    int committed = 0;
    shell::testing::ChildOutcome const outcome = runInChild([&](Report const& report) {
        // A file may grow no further than a little beyond what it has: the writes
        // past that fail as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit const limit{1024 * 1024, 1024 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            Store store = Store::open(path);
            Session const session = store.beginSession("orbhunt", 1);
            for (int i = 0;; ++i) {
                shell::Attempt attempt = testing::follow(i, 500);
                attempt.nickname = std::string(900, 'n');
                store.append(session, attempt);
                report("committed");
            }
        } catch (StoreError const& error) {
            // A file at its size limit fails the write as a full disk does, though
            // SQLite may not tell the two apart.
            bool const full = error.fault() == Fault::Full ||
                (error.fault() == Fault::Failed &&
                    std::string(error.what()).find("cannot be written") != std::string::npos);
            report(full ? "full" : std::string("other: ") + error.what());
        }
        return 0;
    });
    std::istringstream lines(outcome.report);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        committed += line == "committed" ? 1 : 0;
        last = line;
    }
    EXPECT_EQ(last, "full");
    EXPECT_GT(committed, 5);
    EXPECT_EQ(Store::open(path).count(), committed);
    EXPECT_EQ(integrityOf(path), "ok");
}

TEST(StoreFaultTest, AWriterKilledInTheMiddleOfATransactionLeavesEveryCommittedAttempt)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        try {
            Store store = Store::open(path);
            Session const session = store.beginSession("orbhunt", 1);
            for (int i = 0; i < 50; ++i)
                store.append(session, testing::follow(i, 400 + i));
            // A large transaction with a small cache spills uncommitted pages into the WAL
            // before the kill.
            store.connection().exec("PRAGMA cache_size = 2; BEGIN IMMEDIATE");
            sqlite::Statement insert = store.connection().prepare(
                "INSERT INTO attempts (session_id, kind, outcome, wall_ms, period_ms, time_option, nickname) "
                "VALUES (?1, 'follow', 'followed', 0, 0, 0, ?2)");
            for (int i = 0; i < 2000; ++i)
                insert.bind(1, session.id).bind(2, std::string(200, 'u')).run();
            char const done = 'x';
            if (write(ready[1], &done, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        } catch (std::exception const&) {
            _exit(1);
        }
    }
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    EXPECT_GT(fs::file_size(path.string() + "-wal"), 100'000u) << "the transaction never reached the WAL";
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(integrityOf(path), "ok");
    Store const store = Store::open(path);
    EXPECT_EQ(store.count(), 50);
    EXPECT_EQ(store.extreme(catchdrill::kFollow, Store::Column::Reaction, true, false)->value, 449);
}

} // namespace
} // namespace record
