/*
 * Brings about the faults that a record on disk can meet, from damage and locks to a full disk and
 * a killed writer, and checks which fault is named and that committed attempts survive. The tests
 * that need fewer rights or a process limit run their body in a child, whose report and exit
 * status the parent judges. The recorder's tests hold a fault while attempts queue up, end it, and
 * compare what was said with what the file then holds.
 */
#include "catch_description.h"
#include "drill_list.h"
#include "recorder.h"
#include "settings.h"
#include "store.h"
#include "testing/child_process.h"
#include "tests/full_disk.h"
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

// SQLite answers the single row "ok" for a sound file and otherwise the first problem it found.
// The connection is a plain one, so none of the Store's own handling of damage comes between.
std::string integrityOf(fs::path const& path)
{
    sqlite::Connection connection(path);
    sqlite::Statement check = connection.prepare("PRAGMA integrity_check");
    return check.step() ? check.text(0) : "";
}

// An opening that succeeds also gives Fault::Failed, so a test should expect one of the more
// specific faults, which cannot be mistaken for success.
Fault faultOpening(fs::path const& path, Store::Options options = {})
{
    try {
        Store::open(path, practice::drills(), options);
    } catch (StoreError const& error) {
        return error.fault();
    }
    return Fault::Failed;
}

TEST(StoreFaultTest, ADamagedFileIsKeptAsideUnderADatedNameAndAFreshOneBegins)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    // The text does not begin with the header of an SQLite file, so it cannot be taken for a
    // database.
    std::string const damaged = "this was a practice record until a disk sector went bad" + std::string(4000, 'x');
    testing::writeFile(path, damaged);
    testing::writeFile(folder / "record.sqlite3-wal", "the damaged file's WAL");

    Store store = Store::open(path, practice::drills());
    ASSERT_TRUE(store.keptAside());
    fs::path const aside = *store.keptAside();
    // The time in the name uses hyphens in place of colons, in the shape
    // damaged-2025-12-22T10-40-01.
    EXPECT_TRUE(std::regex_match(
        aside.filename().string(), std::regex(R"(record\.sqlite3\.damaged-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d)")))
        << aside;
    // Compared inside EXPECT_TRUE, so a failure does not print the 4000 filler characters.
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
    // One moment for both calls, so that both want the same dated name and the second has to find
    // another, which ends in -2.
    auto const now = std::chrono::system_clock::now();
    testing::writeFile(path, "first damage");
    // Without an identity keepAside moves whatever file is at the path.
    fs::path const first = Store::keepAside(path, std::nullopt, now);
    testing::writeFile(path, "second damage, the same second");
    fs::path const second = Store::keepAside(path, std::nullopt, now);
    EXPECT_EQ(second.string(), first.string() + "-2");
    EXPECT_EQ(testing::contentsOf(first), "first damage");
    EXPECT_EQ(testing::contentsOf(second), "second damage, the same second");
    // The file was moved and not copied, which leaves the path free for a fresh record.
    EXPECT_FALSE(fs::exists(path));
}

TEST(StoreFaultTest, OnlyTheDamagedFileItselfIsMovedAside)
{
    // Another program may have kept the damaged file aside and begun a fresh one
    // already: that one stays where it is.
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    testing::writeFile(path, "damaged");
    // An identity other than that of the file at the path. The empty path that keepAside returns
    // then means that nothing was moved.
    Store::Identity const damaged = {1, 2};
    EXPECT_EQ(Store::keepAside(path, damaged), fs::path());
    EXPECT_EQ(testing::contentsOf(path), "damaged");
}

TEST(StoreFaultTest, AFolderThatCannotBeMadeTurnsTheRecordOff)
{
    TempFolder folder;
    testing::writeFile(folder / "plain-file", "");
    // A folder cannot be made beneath a plain file, not even by root, so this test needs no child
    // without privileges.
    EXPECT_EQ(faultOpening(folder / "plain-file" / "practice-suite" / "record.sqlite3"), Fault::Folder);
}

// Runs `body` in a child that cannot override file permissions: as root the child
// gives the folder to nobody and becomes nobody, since root writes into a
// read-only folder all the same.
void withoutPrivileges(TempFolder const& folder, std::function<int(Report const&)> const& body)
{
    // Status 3 is kept for a failure to give up root, so `body` must not return it for anything
    // else.
    shell::testing::ChildOutcome const outcome = runInChild([&](Report const& report) {
        if (geteuid() == 0) {
            uid_t const nobody = 65534;
            std::error_code error;
            // The iterator does not name the folder itself, which is handed over separately below.
            // lchown changes a link and not what it points to.
            for (auto const& entry : fs::recursive_directory_iterator(folder.path()))
                if (lchown(entry.path().c_str(), nobody, nobody) != 0)
                    return 3;
            // The order matters: the folder is given away and the group changed while the process
            // is still root, since after setuid neither is allowed.
            if (chown(folder.path().c_str(), nobody, nobody) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                return 3;
        }
        return body(report);
    });
    // An ASSERT that fails here leaves this helper but not the test that called it, which goes on
    // to its next line.
    ASSERT_TRUE(outcome.exited);
    ASSERT_NE(outcome.status, 3) << "could not give up root";
    EXPECT_EQ(outcome.status, 0) << outcome.report;
}

TEST(StoreFaultTest, AReadOnlyFolderTurnsTheRecordOffAndKeepsWhatItHolds)
{
    TempFolder folder;
    auto const path = folder / "data" / "record.sqlite3";
    {
        // The block closes the store before the folder changes hands and loses its write
        // permission.
        Store store = Store::open(path, practice::drills());
        store.append(store.beginSession("orbhunt", 1), testing::follow(2, 300));
    }
    withoutPrivileges(folder, [&](Report const& report) {
        // The folder can still be listed and entered, but no file can be made in it, and SQLite
        // needs to make files beside the database.
        fs::permissions(path.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        // Proves the premise first: were the folder still writable, the openings below would say
        // nothing about a read-only one.
        if (access(path.parent_path().c_str(), W_OK) == 0) {
            report("the folder stayed writable");
            return 1;
        }
        // Two cases: a record that exists already, and one that would have to be made in an empty
        // read-only folder. The second folder is made here in the child, so it belongs to the user
        // that opens it.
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
    // Write permission comes back before the record is opened again and the temporary folder is
    // removed.
    fs::permissions(path.parent_path(), fs::perms::owner_all);
    EXPECT_EQ(Store::open(path, practice::drills()).count(), 1);
}

// A fault that passes, as a test brings it about and ends it.
struct PassingFault {
    // Put before each line of the report, so that it tells which fault went wrong.
    char const* name;
    // What the recorder says of it.
    char const* said;
    // Called before the recorder exists, so that it meets the fault from its first attempt on;
    // `end` is called while the recorder is paused.
    std::function<void(Places const&)> begin;
    std::function<void(Places const&)> end;
};

// Records while `fault` holds and after it has passed, and reports what went wrong:
// every attempt must be in the record once, in order, and each change said once.
int recordThrough(PassingFault const& fault, Places const& places, Report const& report)
{
    // What the recorder passes to `say` is kept apart from what it passes to `tell`: a pause
    // belongs to the first, a recovery without loss to the second. The mutex covers both, as the
    // calls may come from the recorder's own thread.
    std::vector<std::string> said;
    std::vector<std::string> told;
    std::mutex saying;
    // With no busy timeout a lock counts as a fault at once.
    ThreadedRecorder::Options options{.database = places.database,
        .offNote = places.offNote,
        .store = {.busyTimeoutMs = 0},
        .say =
            [&](std::string const& line) {
                std::lock_guard lock(saying);
                said.push_back(line);
            },
        .tell =
            [&](std::string const& line) {
                std::lock_guard lock(saying);
                told.push_back(line);
            },
        // Only flush() tries again, so the test runs on no clock at all.
        .firstRetry = std::chrono::hours(1),
        .lastRetry = std::chrono::hours(1)};
    bool sound = true;
    // A gtest assertion that failed in the child would not reach the parent's test, so failures
    // travel as report lines and the exit status. The checks go on after a failure, and one run
    // reports them all.
    auto check = [&](bool holds, std::string const& what) {
        if (!holds)
            report(std::string(fault.name) + ": " + what);
        sound = sound && holds;
    };
    auto lastSaid = [&] { return said.empty() ? std::string() : said.back(); };
    {
        fault.begin(places);
        ThreadedRecorder recorder("orbhunt", practice::drills(), options);
        for (int i = 1; i <= 5; ++i)
            recorder.record(testing::follow(i, 300 + i));
        recorder.flush();
        ThreadedRecorder::Status status = recorder.status();
        // A paused recorder is still on: it keeps the attempts and has not given up on the record.
        check(status.on && status.paused && status.waiting == 5, "not paused with 5 waiting: " + status.why);
        check(said.size() == 1 && lastSaid().find("recording is paused: ") == 0 &&
                lastSaid().find(fault.said) != std::string::npos,
            "said: " + lastSaid());
        // The note is read back from its file, which has to be written even while the database
        // cannot be.
        std::optional<OffNote> const note = readOffNote(places.offNote);
        check(note && note->state == OffNote::State::Paused, "no note of the pause");
        // Trying again while the fault holds says nothing new.
        recorder.record(testing::follow(6, 306));
        recorder.flush();
        check(recorder.status().paused && said.size() == 1, "a second try said: " + lastSaid());

        fault.end(places);
        // Tries at once, though the next retry by the clock is an hour away.
        recorder.flush();
        status = recorder.status();
        check(status.on && !status.paused && status.waiting == 0, "not resumed: " + status.why);
        // Nothing was lost: the end of the fault is news, not a fault.
        std::string const resumed = told.empty() ? std::string() : told.back();
        // Six waited: the five made before the first flush and the one made during the second try.
        // No new line may have gone to `say` by now.
        check(said.size() == 1 && told.size() == 1 &&
                resumed.find("recording resumed: \"" + places.database.string()) == 0 &&
                resumed.find("the 6 attempts that waited are written") != std::string::npos,
            "said: " + lastSaid() + "; told: " + resumed);
        check(!readOffNote(places.offNote), "the note of the pause stayed");
        recorder.record(testing::follow(7, 307));
    }
    Store const store = Store::open(places.database, practice::drills());
    std::vector<std::int64_t> times;
    store.forEach(std::nullopt, [&](StoredAttempt const& stored) { times.push_back(stored.attempt.wallMs); });
    // Time 0 was stored before the fault began, 1 to 6 waited through it and 7 came after it. A
    // lost attempt, a doubled one or a changed order would each break the comparison.
    check(times == std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7},
        "stored " + std::to_string(times.size()) + " attempts, not each once in order");
    return sound ? 0 : 1;
}

TEST(StoreFaultTest, ALockAFullDiskAndAReadOnlyFolderPauseRecordingAndLoseNothing)
{
    // In place in the parent, so that the child inherits it.
    testing::FullDisk full;
    // Filled by the fault's begin inside the child, so the lock belongs to the child and the
    // parent's copy stays empty.
    std::optional<sqlite::Connection> holder;
    // Each entry gives a name, the words the pause must contain, and how to begin and end the
    // fault.
    std::vector<PassingFault> const faults{
        {"a lock longer than the wait", "another program holds",
            [&](Places const& places) {
                holder.emplace(places.database);
                holder->exec("BEGIN EXCLUSIVE");
            },
            [&](Places const&) {
                holder->exec("COMMIT");
                holder.reset();
            }},
        {"a full disk", "is full", [&](Places const&) { full.setFull(true); },
            [&](Places const&) { full.setFull(false); }},
        {"a read-only folder", "cannot be written",
            [](Places const& places) {
                // This works only in a process without root's rights, which is why the whole run
                // sits inside withoutPrivileges.
                fs::permissions(places.database.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
            },
            [](Places const& places) { fs::permissions(places.database.parent_path(), fs::perms::owner_all); }},
    };
    // A folder and a database of its own for each fault, so that the list of stored times begins
    // at 0 every time.
    for (PassingFault const& fault : faults) {
        SCOPED_TRACE(fault.name);
        TempFolder folder;
        Places const places = Places::inside(folder.path());
        {
            Store store = Store::open(places.database, practice::drills());
            store.append(store.beginSession("orbhunt", 0), testing::follow(0, 300));
        }
        // Made before withoutPrivileges gives the folder away, so that the child owns the note's
        // folder too and can write into it.
        fs::create_directories(places.offNote.parent_path());
        withoutPrivileges(folder, [&](Report const& report) { return recordThrough(fault, places, report); });
    }
}

TEST(StoreFaultTest, ARecordThatMustBeBroughtUpToDateOnAFullDiskIsReadAsItIs)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    {
        Store store = Store::open(path, practice::drills());
        store.append(store.beginSession("orbhunt", 1), testing::follow(2, 300));
        store.append(store.beginSession("orbhunt", 3), testing::follow(4, 301));
        // A record as version 3 left it, which opening brings up to date by writing.
        store.connection().exec(testing::kBackToVersion5);
        // The indexes go before the columns, since SQLite refuses to drop a column that an index
        // uses. The version is set last, and it is what makes the next opening see an old record.
        store.connection().exec("DROP INDEX attempts_in_place; DROP INDEX attempts_by_trainee; "
                                "ALTER TABLE attempts DROP COLUMN network; ALTER TABLE attempts DROP COLUMN channel; "
                                "PRAGMA user_version = 3");
    }
    testing::FullDisk full;
    // Switched on only once the old record is in place, as making it needs to write.
    full.setFull(true);
    Store const store = Store::openToRead(path, practice::drills());
    // The opening does not throw: the upgrade fails, the store stays readable, and the reason is
    // kept here.
    ASSERT_TRUE(store.readOnlyWhy());
    EXPECT_THAT(*store.readOnlyWhy(), ::testing::HasSubstr("is full"));
    EXPECT_EQ(store.count(), 2);
    // The attempt equals a new one although its table has no network or channel, so the missing
    // columns read as the defaults.
    EXPECT_EQ(store.latest(std::nullopt, 1).at(0).attempt, testing::follow(4, 301));
}

// With a limit of 3, attempts 1 to 3 wait and 4 and 5 are left out. Once the lock is gone the
// three are written and 6 goes straight in; 7 is made under a second lock and still waits when the
// recorder ends. The record thus holds four: 1, 2, 3 and 6.
TEST(StoreFaultTest, AttemptsBeyondTheLimitOfThoseWaitingAreLeftOutAndSaidSo)
{
    TempFolder folder;
    Places const places = Places::inside(folder.path());
    // Makes the file with its tables, so that the second connection has a database to lock.
    Store::open(places.database, practice::drills());
    std::vector<std::string> said;
    ThreadedRecorder::Options const options{.database = places.database,
        .store = {.busyTimeoutMs = 0},
        .say = [&](std::string const& line) { said.push_back(line); },
        // Attempts are lost: the end of the pause is a fault too.
        .tell = [](std::string const& line) { ADD_FAILURE() << line; },
        .waitingLimit = 3,
        .firstRetry = std::chrono::hours(1),
        .lastRetry = std::chrono::hours(1)};
    sqlite::Connection holder(places.database);
    holder.exec("BEGIN EXCLUSIVE");
    {
        // The recorder must end inside this block, while the lock is held, for its last line to
        // speak of an attempt that was not written.
        ThreadedRecorder recorder("orbhunt", practice::drills(), options);
        for (int i = 1; i <= 3; ++i)
            recorder.record(testing::follow(i, 300));
        recorder.flush();
        recorder.record(testing::follow(4, 300));
        recorder.record(testing::follow(5, 300));
        // Still 3: the two attempts beyond the limit are not queued.
        EXPECT_EQ(recorder.status().waiting, 3u);
        holder.exec("COMMIT");
        recorder.flush();
        recorder.record(testing::follow(6, 300));
        recorder.flush();
        holder.exec("BEGIN EXCLUSIVE");
        recorder.record(testing::follow(7, 300));
        recorder.flush();
    }
    holder.exec("COMMIT");
    // Two attempts met the limit, but it is told once. The five lines are the pause, the limit,
    // the end of the pause with its loss, the second pause and the end of the recorder.
    ASSERT_EQ(said.size(), 5u) << ::testing::PrintToString(said);
    EXPECT_THAT(said[0], ::testing::StartsWith("recording is paused: another program holds"));
    EXPECT_THAT(said[1], ::testing::HasSubstr("3 attempts wait for \"" + places.database.string() + "\", the most"));
    EXPECT_THAT(said[2], ::testing::HasSubstr("the 3 attempts that waited are written; 2 attempts made while"));
    // A program that ends while paused says what became of what it could not write.
    EXPECT_THAT(said[3], ::testing::StartsWith("recording is paused: "));
    EXPECT_THAT(said[4], ::testing::StartsWith("recording ended with 1 attempt not written into \""));
    EXPECT_THAT(said[4], ::testing::HasSubstr("; it waits in \""));
    EXPECT_EQ(Store::open(places.database, practice::drills()).count(), 4);
}

TEST(StoreFaultTest, AFileLockedByAnotherProgramTurnsTheRecordOff)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    Store::open(path, practice::drills());
    sqlite::Connection other(path);
    // In WAL mode BEGIN EXCLUSIVE alone still lets others read; the exclusive locking mode keeps
    // them out as well.
    other.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");
    EXPECT_EQ(faultOpening(path, {.busyTimeoutMs = 0}), Fault::Locked);
}

TEST(StoreFaultTest, AFullDiskKeepsEveryCommittedAttempt)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    Store::open(path, practice::drills());
    int committed = 0;
    shell::testing::ChildOutcome const outcome = runInChild([&](Report const& report) {
        // A file may grow no further than a little beyond what it has: the writes
        // past that fail as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // One MiB for any file the child writes, the WAL included. Past the limit the signal would
        // end the process by default; as it is ignored, the write fails with an error that SQLite
        // can report.
        rlimit const limit{1024 * 1024, 1024 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            Store store = Store::open(path, practice::drills());
            Session const session = store.beginSession("orbhunt", 1);
            // Has no end of its own: it runs until a write fails and the StoreError leaves it.
            for (int i = 0;; ++i) {
                shell::Attempt attempt = testing::follow(i, 500);
                // The long nickname makes each attempt large, so the limit comes soon.
                attempt.nickname = std::string(900, 'n');
                store.append(session, attempt);
                // Sent only after append has returned, so each such line stands for one attempt
                // that must be found again later.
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
    // Counts the commits and remembers the last line, which must be "full": any other ending means
    // that the child stopped for another reason.
    while (std::getline(lines, line)) {
        committed += line == "committed" ? 1 : 0;
        last = line;
    }
    EXPECT_EQ(last, "full");
    // Guards against a limit so tight that hardly anything was written, which would leave the test
    // proving little.
    EXPECT_GT(committed, 5);
    // The limit held for the child alone, so the parent can open the record and write to it as
    // usual.
    EXPECT_EQ(Store::open(path, practice::drills()).count(), committed);
    EXPECT_EQ(integrityOf(path), "ok");
}

TEST(StoreFaultTest, AWriterKilledInTheMiddleOfATransactionLeavesEveryCommittedAttempt)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    // The child sends one byte through this pipe when its transaction is as far as the test wants
    // it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Forked by hand, because the parent must kill the child while its transaction is still open.
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        try {
            Store store = Store::open(path, practice::drills());
            Session const session = store.beginSession("orbhunt", 1);
            // These fifty are committed one by one, with reactions from 400 to 449.
            for (int i = 0; i < 50; ++i)
                store.append(session, testing::follow(i, 400 + i));
            // A large transaction with a small cache spills uncommitted pages into the WAL
            // before the kill.
            store.connection().exec("PRAGMA cache_size = 2; BEGIN IMMEDIATE");
            sqlite::Statement insert = store.connection().prepare(
                "INSERT INTO attempts (session_id, kind, outcome, wall_ms, period_ms, time_option, nickname) "
                "VALUES (?1, 'follow', 'followed', 0, 0, 0, ?2)");
            // 2000 rows with 200 characters each make some 400,000 bytes, well above the 100,000
            // that the parent looks for in the WAL.
            for (int i = 0; i < 2000; ++i)
                insert.bind(1, session.id).bind(2, std::string(200, 'u')).run();
            char const done = 'x';
            if (write(ready[1], &done, 1) != 1)
                _exit(1);
            // Keeps the transaction open, neither committed nor rolled back, until the kill comes.
            for (;;)
                pause();
        } catch (std::exception const&) {
            // _exit leaves without running the test program's own cleanup a second time in the
            // child.
            _exit(1);
        }
    }
    // With the parent's writing end closed, a child that dies early makes the read below return 0
    // instead of blocking for ever.
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    EXPECT_GT(fs::file_size(path.string() + "-wal"), 100'000u) << "the transaction never reached the WAL";
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Makes sure that the child died of the signal and had not already left through _exit.
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(integrityOf(path), "ok");
    Store const store = Store::open(path, practice::drills());
    // 50 and not 2050: the rows of the open transaction are in the WAL without a commit, so SQLite
    // passes over them when it recovers.
    EXPECT_EQ(store.count(), 50);
    // The greatest reaction is that of the last committed attempt, 400 + 49.
    EXPECT_EQ(store.extreme(catchdrill::kFollow, Store::Column::Reaction, true, false)->value, 449);
}

} // namespace
} // namespace record
