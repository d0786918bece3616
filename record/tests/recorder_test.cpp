/*
 * Runs the threaded recorder against real SQLite files in a temporary folder and then reads back
 * what is on disk. Most tests follow one path: attempts are handed to a recorder, a flush or the
 * end of its scope lets the writer finish, and a Store opened on the same file is compared with
 * what was handed over. The inner braces matter, since ending the recorder is itself a step under
 * test and has to come before the checks that follow it. Other tests put a lock, a damaged file or
 * an impossible folder in the way and check the messages, the off note and the file of waiting
 * attempts. Two tests fork, so that separate processes share one record.
 */
#include "beater_description.h"
#include "catch_description.h"
#include "drill_list.h"
#include "recorder.h"
#include "schema.h"
#include "settings.h"
#include "testing/child_process.h"
#include "tests/temp_folder.h"
#include "waiting.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <functional>
#include <map>
#include <numeric>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace record {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TempFolder;

// A recorder into the test's own folder that keeps what it says.
struct RecorderFixture {
    // The callbacks capture this, so a fixture has to stay where it was built and outlive each
    // recorder that was given its options. The clock is fixed, which lets tests compare start
    // times and note times with an exact number.
    RecorderFixture()
        : places(Places::inside(folder.path())), options{.database = places.database,
                                                     .offNote = places.offNote,
                                                     .say = [this](std::string const& line) { said.push_back(line); },
                                                     .tell = [this](std::string const& line) { told.push_back(line); },
                                                     .wallMs = [] { return std::int64_t{1'766'400'000'000}; }}
    {
    }

    // Members are initialised in the order they are declared: places is computed from folder, and
    // options from places. Moving one of these up would read a member that is not built yet.
    TempFolder folder;
    Places places;
    ThreadedRecorder::Options options;
    // Filled through the say callback. Nothing here guards it against a second thread, so the
    // tests read it only after a flush or after the recorder has ended.
    std::vector<std::string> said;
    // What it says when a fault is over and nothing was lost.
    std::vector<std::string> told;
};

TEST(ThreadedRecorderTest, WritesEveryAttemptInOrderIntoTheSessionOfItsProgram)
{
    RecorderFixture f;
    {
        ThreadedRecorder recorder("orbhunt", practice::drills(), f.options);
        for (int i = 0; i < 20; ++i)
            recorder.record(testing::follow(1000 + i, 300 + i));
        recorder.flush();
        EXPECT_TRUE(recorder.status().on);
        // Handed over after the flush, so only the recorder's end can account for this attempt
        // being in the file.
        recorder.record(testing::follow(5000, 999));
    }
    // Ending the recorder writes what was handed over last.
    Store const store = Store::open(f.places.database, practice::drills());
    std::vector<StoredAttempt> const attempts = store.latest(std::nullopt, 100);
    // 20 attempts before the flush and one after it. The list is newest first, so the front is the
    // attempt of time 5000 and the back is the one of time 1000.
    ASSERT_EQ(attempts.size(), 21u);
    EXPECT_EQ(attempts.front().attempt, testing::follow(5000, 999));
    EXPECT_EQ(attempts.back().attempt, testing::follow(1000, 300));
    // The id is taken from the attempt itself because the record chooses it; the comparison is
    // really about the program and the start time, which comes from the fixed clock.
    EXPECT_EQ(attempts.front().session, (Session{attempts.front().session.id, "orbhunt", 1'766'400'000'000}));
    EXPECT_THAT(f.said, ::testing::IsEmpty());
}

TEST(ThreadedRecorderTest, ARecorderThatOpensAtStartBringsAnOlderRecordUpToDateOrSaysAtOnceWhyItCannot)
{
    // Each case prepares a file with make before the recorder exists, and says whether recording
    // is on afterwards.
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> make;
        bool on;
    };
    std::vector<Case> const cases{
        {"a record of an older version",
            [](fs::path const& path) {
                Store store = Store::open(path, practice::drills());
                // One attempt goes in before the file is set back, so the upgrade has something to
                // carry over and the sum of the day buckets below has to be 1.
                store.append(store.beginSession("orbhunt", 1), testing::follow(2, 300));
                store.connection().exec(testing::kBackToVersion5);
            },
            true},
        {"another program's database",
            [](fs::path const& path) {
                fs::create_directories(path.parent_path());
                // SQLite keeps the application id in the file's header. A foreign id together with
                // a foreign table makes this a valid database that is not a record.
                sqlite::Connection(path).exec("CREATE TABLE notes (text); PRAGMA application_id = 7");
            },
            false},
    };
    for (Case const& each : cases) {
        SCOPED_TRACE(each.name);
        RecorderFixture f;
        each.make(f.places.database);
        // No attempt is recorded in this test, so without this option nothing would make the
        // recorder touch the file, as the test of a run without attempts shows.
        f.options.openAtStart = true;
        ThreadedRecorder recorder("drillhost", practice::drills(), f.options);
        recorder.flush();
        EXPECT_EQ(recorder.status().on, each.on);
        sqlite::Connection const file(f.places.database, true);
        if (each.on) {
            EXPECT_EQ(file.integer("PRAGMA user_version"), schema::kCurrentVersion);
            EXPECT_EQ(file.integer("SELECT sum(attempts) FROM place_day_buckets"), 1);
            EXPECT_THAT(f.said, ::testing::IsEmpty());
        } else {
            ASSERT_EQ(f.said.size(), 1u);
            EXPECT_THAT(f.said[0], HasSubstr("recording is off"));
        }
    }
}

TEST(ThreadedRecorderTest, AHostsDrillsEachWriteIntoASessionOfTheirOwn)
{
    RecorderFixture f;
    {
        ThreadedRecorder recorder("drillhost", practice::drills(), f.options);
        // Two sessions of the same program get keys of their own. Odd attempts go to the first and
        // even ones to the second, so a recorder that told sessions apart by program name alone
        // would merge them.
        ThreadedRecorder::SessionKey const orbhunt = recorder.beginSession("orbhunt");
        ThreadedRecorder::SessionKey const again = recorder.beginSession("orbhunt");
        for (int i = 0; i < 6; ++i)
            recorder.record(testing::follow(1000 + i, 300 + i), i % 2 ? orbhunt : again);
    }
    Store const store = Store::open(f.places.database, practice::drills());
    std::vector<StoredAttempt> attempts = store.latest(std::nullopt, 100);
    ASSERT_EQ(attempts.size(), 6u);
    // latest gives the newest first; reversed, index i is again the attempt that was recorded in
    // round i.
    std::reverse(attempts.begin(), attempts.end());
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        EXPECT_EQ(attempts[i].attempt, testing::follow(1000 + static_cast<int>(i), 300 + static_cast<int>(i)));
        // Attempts 0, 2 and 4 have to share one session and 1, 3 and 5 the other. The check after
        // the loop makes sure that the two differ.
        EXPECT_EQ(attempts[i].session, attempts[i % 2].session);
        EXPECT_EQ(attempts[i].session.program, "orbhunt");
    }
    EXPECT_NE(attempts[0].session.id, attempts[1].session.id);
    // The host's own session has no attempt, and is not in the record.
    EXPECT_FALSE(store.latestSession("drillhost"));
}

TEST(ThreadedRecorderTest, OnceTheDrillHasClosedTheFileAloneHoldsEveryAttempt)
{
    RecorderFixture f;
    {
        ThreadedRecorder recorder("orbhunt", practice::drills(), f.options);
        for (int i = 0; i < 30; ++i)
            recorder.record(testing::follow(i, 300 + i));
    }
    // In write-ahead mode SQLite keeps recent commits in a file with this suffix until they are
    // moved into the database. Were it left behind, a copy of the database alone could lack the
    // last attempts.
    EXPECT_FALSE(fs::exists(f.places.database.string() + "-wal"));
    // As a player backs the record up or moves it: the one file, elsewhere.
    fs::path const copy = f.folder / "elsewhere" / "record.sqlite3";
    fs::create_directories(copy.parent_path());
    fs::copy_file(f.places.database, copy);
    Store const store = Store::open(copy, practice::drills());
    EXPECT_EQ(store.count("orbhunt"), 30);
    EXPECT_EQ(store.latest(std::nullopt, 1).front().attempt, testing::follow(29, 329));
}

TEST(ThreadedRecorderTest, ARunWithoutAttemptsLeavesNoSession)
{
    RecorderFixture f;
    {
        ThreadedRecorder recorder("vorlash", practice::drills(), f.options);
    }
    // The file is made for the first attempt, not for the recorder: with openAtStart left at its
    // default, a run that records nothing does not even create the database.
    EXPECT_FALSE(fs::exists(f.places.database));
}

TEST(ThreadedRecorderTest, RecordingNeverWaitsForTheFileAndKeepsWhatWaited)
{
    RecorderFixture f;
    // Opening a store creates the record, so the other connection below has a finished file to
    // lock.
    Store::open(f.places.database, practice::drills());
    ThreadedRecorder recorder("orbhunt", practice::drills(), f.options);
    {
        // Another program holds the write lock: every hand-over returns at once all
        // the same, and the attempts are written once the lock is let go.
        sqlite::Connection other(f.places.database);
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. The thread
        // that holds it also records, so a record() that waited for the file would hold up the
        // very COMMIT that frees it.
        other.exec("BEGIN IMMEDIATE");
        for (int i = 0; i < 100; ++i)
            recorder.record(testing::follow(i, 500));
        other.exec("COMMIT");
    }
    recorder.flush();
    EXPECT_EQ(Store::open(f.places.database, practice::drills()).count(), 100);
}

TEST(ThreadedRecorderTest, TwoProgramsRecordingAtOnceBothKeepEveryAttempt)
{
    RecorderFixture f;
    pid_t children[2];
    char const* programs[2] = {"orbhunt", "vorlash"};
    for (int i = 0; i < 2; ++i) {
        // Each child builds its recorder after the fork. Only the calling thread lives on in a
        // forked child, so a recorder started before it would have no writer there.
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            // Declared outside the braces because the recorder must end before _exit, which runs
            // no destructors, while its status can only be asked inside them.
            int status = 0;
            {
                ThreadedRecorder recorder(programs[i], practice::drills(), f.options);
                for (int n = 0; n < 300; ++n)
                    recorder.record(testing::follow(n, 500));
                recorder.flush();
                status = recorder.status().on ? 0 : 1;
            }
            // Leaves at once, so the child neither goes on with the parent's tests nor runs the
            // destructor of the fixture, whose folder the parent and the other child still use.
            _exit(status);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        // The exit status means something only if the child ended by itself, hence WIFEXITED
        // first. A child that was killed by a signal fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Store const store = Store::open(f.places.database, practice::drills());
    EXPECT_EQ(store.count("orbhunt"), 300);
    EXPECT_EQ(store.count("vorlash"), 300);
}

TEST(ThreadedRecorderTest, AFaultTurnsRecordingOffSaysOnceWhyAndLeavesANote)
{
    RecorderFixture f;
    // A plain file stands where a folder is needed. Making a folder below it fails for every user,
    // root included, which taking away permissions would not achieve.
    testing::writeFile(f.folder / "not-a-folder", "");
    f.options.database = f.folder / "not-a-folder" / "record.sqlite3";
    {
        ThreadedRecorder recorder("wardhold", practice::drills(), f.options);
        for (int i = 0; i < 5; ++i)
            recorder.record(testing::follow(i, 500));
        recorder.flush();
        ThreadedRecorder::Status const status = recorder.status();
        EXPECT_FALSE(status.on);
        EXPECT_THAT(status.why, HasSubstr("cannot be made"));
    }
    // Five attempts met the same fault, yet it is reported once.
    ASSERT_EQ(f.said.size(), 1u);
    EXPECT_THAT(f.said[0], HasSubstr("recording is off: the folder"));
    // The note has a path of its own in the options, so it can be written although the database's
    // folder cannot be made.
    std::optional<OffNote> const note = readOffNote(f.places.offNote);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->program, "wardhold");
    EXPECT_EQ(note->wallMs, 1'766'400'000'000);
    EXPECT_THAT(note->why, HasSubstr("cannot be made"));

    // Once a program records again, the note no longer holds.
    f.options.database = f.places.database;
    {
        ThreadedRecorder recorder("wardhold", practice::drills(), f.options);
        // One attempt and the recorder's end are enough to remove the note; no flush is called
        // here.
        recorder.record(testing::follow(1, 500));
    }
    EXPECT_FALSE(readOffNote(f.places.offNote));
}

TEST(ThreadedRecorderTest, AFileLockedLongerThanTheWaitPausesRecordingAndKeepsEveryAttempt)
{
    RecorderFixture f;
    // With no time to wait, the writer meets the lock and gives up at once, so the test does not
    // have to sit through a real timeout.
    f.options.store.busyTimeoutMs = 0;
    ThreadedRecorder recorder("pellmark", practice::drills(), f.options);
    // Written before the lock is taken, so the pause hits a recorder that already has its record
    // open and not one that is still creating it.
    recorder.record(testing::follow(1, 500));
    recorder.flush();
    sqlite::Connection other(f.places.database);
    other.exec("BEGIN IMMEDIATE");
    recorder.record(testing::follow(2, 500));
    recorder.record(testing::follow(3, 500));
    // This flush has to return although nothing can be written: the lock is held by the same
    // thread and is only let go further down.
    recorder.flush();
    EXPECT_TRUE(recorder.status().on);
    EXPECT_TRUE(recorder.status().paused);
    // Two attempts wait behind the lock, but the pause is reported once.
    ASSERT_EQ(f.said.size(), 1u);
    EXPECT_THAT(f.said[0], HasSubstr("locked"));
    other.exec("ROLLBACK");
    // The flush after the lock is gone brings the waiting attempts in. The count of 3 is the one
    // written earlier plus the two that were kept.
    recorder.flush();
    EXPECT_FALSE(recorder.status().paused);
    EXPECT_EQ(Store::open(f.places.database, practice::drills()).count(), 3);
}

TEST(ThreadedRecorderTest, ADamagedRecordIsKeptAsideAndRecordingGoesOn)
{
    RecorderFixture f;
    fs::create_directories(f.places.database.parent_path());
    // An SQLite database begins with a fixed header text. These bytes do not, so the file cannot
    // be opened as a database at all.
    testing::writeFile(f.places.database, std::string(8192, '\x7f'));
    ThreadedRecorder recorder("orbhunt", practice::drills(), f.options);
    recorder.record(testing::follow(1, 500));
    recorder.flush();
    EXPECT_TRUE(recorder.status().on);
    ASSERT_EQ(f.said.size(), 1u);
    EXPECT_THAT(f.said[0], HasSubstr("was damaged; it is kept as"));
    // The single attempt is in a fresh record under the usual name, while the damaged file lies
    // beside it.
    EXPECT_EQ(Store::open(f.places.database, practice::drills()).count(), 1);
    int damagedFiles = 0;
    // Compared by prefix because the rest of the name is not fixed by this test. The new record in
    // the same folder does not match, as it lacks the suffix.
    for (auto const& entry : fs::directory_iterator(f.places.database.parent_path()))
        damagedFiles += entry.path().filename().string().starts_with("record.sqlite3.damaged-") ? 1 : 0;
    EXPECT_EQ(damagedFiles, 1);
}

// Collects the times in the order in which the store visits its attempts, so one comparison shows
// a loss, a double and a wrong order alike.
std::vector<std::int64_t> timesIn(Store const& store)
{
    std::vector<std::int64_t> times;
    store.forEach(std::nullopt, [&](StoredAttempt const& stored) { times.push_back(stored.attempt.wallMs); });
    return times;
}

TEST(ThreadedRecorderTest, EndingUnderALockKeepsWhatWaitsAndTheNextProgramWritesItInOnceAndInOrder)
{
    RecorderFixture f;
    {
        // Time 0 is in the record before the lock, 1 to 15 wait out the lock, and 16 comes from
        // the next program. The final check expects exactly 0 to 16.
        Store store = Store::open(f.places.database, practice::drills());
        store.append(store.beginSession("orbhunt", 1), testing::follow(0, 300));
    }
    // A wait for the lock longer than the test allows the stop: only giving up ends
    // it in time.
    f.options.store.busyTimeoutMs = 30'000;
    // Nothing is left for the writer to finish in, so the recorder's end must put the attempts
    // aside rather than wait.
    f.options.stopWithin = std::chrono::milliseconds(0);
    sqlite::Connection holder(f.places.database);
    holder.exec("BEGIN EXCLUSIVE");
    // Taken before the recorder is built. The bound of 20 seconds lies below the 30 seconds of the
    // lock wait, so a stop that sat the wait out would fail.
    auto const stopping = std::chrono::steady_clock::now();
    {
        ThreadedRecorder host("drillhost", practice::drills(), f.options);
        // Odd times go to vorlash and even ones to orbhunt: 8 and 7 attempts. Both sessions end up
        // in a single waiting file.
        ThreadedRecorder::SessionKey const sessions[] = {host.beginSession("orbhunt"), host.beginSession("vorlash")};
        for (int i = 1; i <= 15; ++i)
            host.record(testing::follow(i, 300 + i), sessions[i % 2]);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(20));
    std::vector<fs::path> const waiting = waitingBeside(f.places.database);
    ASSERT_EQ(waiting.size(), 1u);
    ASSERT_EQ(f.said.size(), 1u) << ::testing::PrintToString(f.said);
    // Why they were not written depends on whether the writer met the lock before the
    // stop or was given up before it tried: both are true.
    EXPECT_THAT(f.said[0],
        ::testing::AllOf(::testing::StartsWith("recording ended with 15 attempts not written into \"" +
                             f.places.database.string() + "\" because "),
            ::testing::EndsWith("; they wait in \"" + waiting[0].string() +
                "\", and the next program that records there writes them in")));
    std::optional<OffNote> const note = readOffNote(f.places.offNote);
    ASSERT_TRUE(note);
    // Ended, unlike Paused, stands for a program that finished in an orderly way and left its
    // attempts in the file that waitingIn names.
    EXPECT_EQ(note->state, OffNote::State::Ended);
    EXPECT_EQ(note->waiting, 15u);
    EXPECT_EQ(note->waitingIn, waiting[0]);
    EXPECT_FALSE(note->writerEnded) << "this process wrote it";

    holder.exec("COMMIT");
    // Only said is cleared. told is kept, so the check for exactly one line below also shows that
    // the first recorder told nothing.
    f.said.clear();
    // The default is put back, so that this recorder has its normal time to finish at its end.
    f.options.stopWithin = ThreadedRecorder::Options{}.stopWithin;
    {
        ThreadedRecorder next("orbhunt", practice::drills(), f.options);
        next.flush();
        next.record(testing::follow(16, 316));
    }
    EXPECT_THAT(f.said, ::testing::IsEmpty());
    EXPECT_THAT(f.told,
        ::testing::ElementsAre("the 15 attempts that waited in \"" + waiting[0].string() + "\" are written into \"" +
            f.places.database.string() + "\""));
    EXPECT_TRUE(waitingBeside(f.places.database).empty());
    EXPECT_FALSE(readOffNote(f.places.offNote));
    Store const store = Store::open(f.places.database, practice::drills());
    // Seventeen values, filled with 0 to 16. A batch written twice would make the list read from
    // the store longer, and a lost attempt would make it shorter.
    std::vector<std::int64_t> expected(17);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(timesIn(store), expected);
    // Each waiting attempt is in the session it was played in: one of each drill.
    std::map<std::string, std::set<std::int64_t>> sessions;
    store.forEach(std::nullopt, [&](StoredAttempt const& stored) {
        // Leaves out times 0 and 16. Both belong to orbhunt but were recorded in other sessions,
        // and would add their ids to its set.
        if (stored.attempt.wallMs >= 1 && stored.attempt.wallMs <= 15)
            sessions[stored.session.program].insert(stored.session.id);
    });
    EXPECT_EQ(sessions["orbhunt"].size(), 1u);
    EXPECT_EQ(sessions["vorlash"].size(), 1u);
    // Checked last because reading the map with [] adds a missing name. The two checks above
    // already require an id under each name, so 2 means that no third program, such as drillhost,
    // owns a waiting attempt.
    EXPECT_EQ(sessions.size(), 2u);
}

TEST(ThreadedRecorderTest, ABatchTheRecordHasTakenIsNeverTakenTwice)
{
    // A program that ends between writing a batch in and removing its file leaves the
    // file behind: the next one removes it and writes nothing twice.
    RecorderFixture f;
    WaitingAttempts waiting{.batch = newBatchName(), .sessions = {{0, "orbhunt", 7}}};
    for (int i = 1; i <= 3; ++i)
        waiting.attempts.push_back({0, "follow", "followed", testing::follow(i, 300)});
    fs::create_directories(f.places.database.parent_path());
    fs::path const file = keepWaiting(f.places.database, waiting, 1'766'400'000'000);
    {
        Store store = Store::open(f.places.database, practice::drills());
        // Both calls read the same file and so carry the same batch name. The first takes the
        // batch and returns true; the second returns false and adds nothing, as the count of 3 at
        // the end confirms.
        EXPECT_TRUE(store.appendWaiting(*readWaiting(file)));
        EXPECT_FALSE(store.appendWaiting(*readWaiting(file)));
    }
    {
        ThreadedRecorder next("orbhunt", practice::drills(), f.options);
        // No attempt is recorded here, so the recorder has to find the leftover file and remove it
        // without being given any work.
        next.flush();
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_THAT(f.said, ::testing::IsEmpty());
    EXPECT_EQ(Store::open(f.places.database, practice::drills()).count(), 3);
}

TEST(ThreadedRecorderTest, AProgramOfOneDrillWritesInAnotherDrillsWaitingAttemptsWithTheirSuccess)
{
    RecorderFixture f;
    Store::open(f.places.database, practice::drills());
    // With no time to stop and the lock held, both attempts go into a waiting file instead of the
    // record.
    f.options.stopWithin = std::chrono::milliseconds(0);
    sqlite::Connection holder(f.places.database);
    holder.exec("BEGIN EXCLUSIVE");
    {
        ThreadedRecorder host("drillhost", practice::drills(), f.options);
        // A hit belongs to vorlash, a drill that the next recorder is not given. Its success
        // therefore has to travel with the attempt and cannot be worked out when it is written in.
        host.record(
            {.kind = beaterdrill::kHit, .outcome = beaterdrill::outcomes::kHits, .reactionMs = 400, .wallMs = 1},
            host.beginSession("vorlash"));
        host.record(testing::follow(2, 300), host.beginSession("orbhunt"));
    }
    // The lock has to go before the next recorder starts, or that one would leave the batch
    // waiting as well.
    holder.exec("COMMIT");
    // orbhunt knows its own drill alone, and the host's hit is a success all the same.
    std::array<shell::DrillDescription const*, 1> const orbhunt{&catchdrill::description()};
    {
        ThreadedRecorder next("orbhunt", orbhunt, f.options);
        next.flush();
    }
    EXPECT_TRUE(waitingBeside(f.places.database).empty());
    Store const store = Store::open(f.places.database, practice::drills());
    EXPECT_EQ(store.count(), 2);
    // Counts through the stored column, not through a drill's own judgement, so it shows what was
    // written at the time the batch was taken in.
    EXPECT_EQ(store.connection().integer("SELECT count(*) FROM attempts WHERE success = 1"), 2);
}

TEST(WaitingFileTest, KeepsEveryFieldAndOnlyAWholeFileIsRead)
{
    TempFolder folder;
    fs::path const database = folder / "record.sqlite3";
    shell::Attempt odd = testing::follow(5, 300);
    // Tabs part the fields and newlines part the lines of the file, so text that holds them must
    // be changed on writing and restored on reading. The backslash is there because it has to
    // survive that as well.
    odd.nickname = "Kai\tthe\\beater\nline";
    // A backslash followed by the letter t, not a tab. It would come back as a tab if backslashes
    // were written unchanged.
    odd.move = "\\t";
    odd.channel = "#a\rb";
    odd.streak = 4;
    odd.namedGoal = false;
    // A missing reaction has to come back as missing and not as zero.
    odd.reactionMs.reset();
    WaitingAttempts const waiting{.batch = newBatchName(),
        .sessions = {{3, "orbhunt", 1}, {0, "prog\tram", 2}},
        .attempts = {{1, "follow", "missed", odd, false}, {0, "hit", "hits", testing::follow(6, 301), true}}};
    fs::path const file = keepWaiting(database, waiting, 1'766'400'000'000);
    std::optional<WaitingAttempts> const read = readWaiting(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->batch, waiting.batch);
    EXPECT_EQ(read->sessions, waiting.sessions);
    ASSERT_EQ(read->attempts.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read->attempts[i].session, waiting.attempts[i].session);
        EXPECT_EQ(read->attempts[i].kind, waiting.attempts[i].kind);
        EXPECT_EQ(read->attempts[i].outcome, waiting.attempts[i].outcome);
        EXPECT_EQ(read->attempts[i].success, waiting.attempts[i].success);
        // The kind and outcome come back as plain text beside the attempt, where they are compared
        // above. Inside the attempt they stay empty, so the expected copy is emptied before the
        // whole is compared.
        shell::Attempt expected = waiting.attempts[i].attempt;
        expected.kind = {};
        expected.outcome = {};
        EXPECT_EQ(read->attempts[i].attempt, expected);
    }
    EXPECT_EQ(waitingBeside(database), std::vector<fs::path>{file});

    std::string const whole = testing::contentsOf(file);
    // Searched from the back, since the closing line is the last one. It carries the number of
    // attempts, which lets a reader notice a file that was cut short.
    std::size_t const end = whole.rfind("end\t");
    struct Case {
        char const* what;
        std::string text;
    };
    // Each text spoils the whole file in one place. The cut of two characters takes the final
    // newline and the last digit of the count; the replaced number is the second attempt's
    // reaction of 301, five characters with its two tabs.
    for (Case const& c : std::vector<Case>{
             {"cut before its end", whole.substr(0, end)},
             {"cut within its end", whole.substr(0, whole.size() - 2)},
             {"an end that counts another number", whole.substr(0, end) + "end\t3\n"},
             {"more after its end", whole + "attempt\n"},
             {"a field that is no number", std::string(whole).replace(whole.find("\t301\t"), 5, "\tx01\t")},
             {"another format", "practice-suite waiting attempts 3" + whole.substr(whole.find('\n'))},
         }) {
        SCOPED_TRACE(c.what);
        testing::writeFile(file, c.text);
        EXPECT_FALSE(readWaiting(file));
    }
    // A file of the first version holds no success: the program that writes it in
    // tells it from its drills.
    std::string first = "practice-suite waiting attempts 1" + whole.substr(whole.find('\n'));
    // Visits each attempt line and removes its last field, which is one tab and one character. The
    // erased part lies behind the position that the next search starts from, so no line is
    // skipped.
    for (std::size_t line = first.find("\nattempt\t"); line != std::string::npos;
         line = first.find("\nattempt\t", line + 1))
        first.erase(first.rfind('\t', first.find('\n', line + 1)), 2);
    testing::writeFile(file, first);
    std::optional<WaitingAttempts> const older = readWaiting(file);
    ASSERT_TRUE(older);
    ASSERT_EQ(older->attempts.size(), 2u);
    EXPECT_EQ(older->attempts[1].attempt.move, waiting.attempts[1].attempt.move);
    EXPECT_FALSE(older->attempts[0].success);
    // This attempt was kept with success true, so a value carried over by mistake would show here.
    EXPECT_FALSE(older->attempts[1].success);

    // A temporary being written is no file of waiting attempts yet.
    fs::rename(file, file.string() + ".new");
    EXPECT_TRUE(waitingBeside(database).empty());
}

TEST(OffNoteTest, ANoteOfAProgramKilledWhilePausedSaysItsProgramHasEnded)
{
    RecorderFixture f;
    Store::open(f.places.database, practice::drills());
    sqlite::Connection holder(f.places.database);
    holder.exec("BEGIN EXCLUSIVE");
    // The child reports through this pipe once it has paused, so the parent reads the note neither
    // too early nor after a guessed delay.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        f.options.store.busyTimeoutMs = 0;
        // The child has its own copy of the fixture's memory, so lines collected there would never
        // reach the parent.
        f.options.say = [](std::string const&) {};
        ThreadedRecorder recorder("drillhost", practice::drills(), f.options);
        recorder.record(testing::follow(1, 300));
        recorder.flush();
        char const paused = recorder.status().paused ? 'p' : 'x';
        if (write(ready[1], &paused, 1) != 1)
            _exit(1);
        // Keeps the child alive with its recorder still paused until the parent kills it. It must
        // not return into the test, because the recorder's end would change the note.
        for (;;)
            pause();
    }
    // With the parent's write end closed, a child that dies before it reports makes read return 0
    // and the test fail. Left open, that read would block for good.
    close(ready[1]);
    char paused = 0;
    ASSERT_EQ(read(ready[0], &paused, 1), 1);
    close(ready[0]);
    ASSERT_EQ(paused, 'p');
    std::optional<OffNote> note = readOffNote(f.places.offNote);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->state, OffNote::State::Paused);
    EXPECT_FALSE(note->writerEnded) << "read while the program runs";
    // SIGKILL cannot be caught, so no destructor runs and the note stays as Paused. Waiting for
    // the child afterwards makes sure that it is gone before the note is read again.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    note = readOffNote(f.places.offNote);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->state, OffNote::State::Paused);
    EXPECT_TRUE(note->writerEnded);
}

TEST(RecorderForTest, RecordsUnlessTheFlagOrTheSettingSaysNot)
{
    TempFolder folder;
    Places const places = Places::inside(folder.path());
    // Nothing has been written to the settings yet, so recording is on unless someone turns it
    // off.
    EXPECT_TRUE(recordingEnabled(places.settings));
    EXPECT_NE(
        dynamic_cast<ThreadedRecorder*>(recorderFor("orbhunt", practice::drills(), false, places).get()), nullptr);
    EXPECT_NE(dynamic_cast<NoRecorder*>(recorderFor("orbhunt", practice::drills(), true, places).get()), nullptr);

    // The result is an optional that is empty when the setting was stored.
    EXPECT_EQ(setRecordingEnabled(places.settings, false), std::nullopt);
    EXPECT_FALSE(recordingEnabled(places.settings));
    // The flag allows recording here, so the stored setting alone is enough to turn it off.
    EXPECT_NE(dynamic_cast<NoRecorder*>(recorderFor("orbhunt", practice::drills(), false, places).get()), nullptr);
    EXPECT_EQ(setRecordingEnabled(places.settings, true), std::nullopt);
    EXPECT_TRUE(recordingEnabled(places.settings));
}

TEST(PlacesTest, AHostKeepsItsRecordInTheFolderChosenElseInTheStateFolderOfItsServiceElseTheUsers)
{
    struct Case {
        char const* stateDirectory;
        fs::path chosen;
        fs::path database;
    };
    char const* const before = std::getenv("STATE_DIRECTORY");
    // A copy, because the text getenv points to may change once setenv is called. Afterwards the
    // pointer itself is only tested for null.
    std::string const kept = before ? before : "";
    // A chosen folder wins over the variable, the first entry of a colon-separated list is used,
    // and a relative path counts as if nothing were set. The last two cases fall back to the
    // user's own place.
    for (Case const& c : std::vector<Case>{
             {"/var/lib/drillhost", "/srv/chosen", "/srv/chosen/record.sqlite3"},
             {"/var/lib/drillhost", {}, "/var/lib/drillhost/record.sqlite3"},
             {"/var/lib/drillhost:/var/lib/other", {}, "/var/lib/drillhost/record.sqlite3"},
             {"relative", {}, Places::forUser().database},
             {nullptr, {}, Places::forUser().database},
         }) {
        SCOPED_TRACE(c.stateDirectory ? c.stateDirectory : "unset");
        if (c.stateDirectory)
            setenv("STATE_DIRECTORY", c.stateDirectory, 1);
        else
            unsetenv("STATE_DIRECTORY");
        Places const places = Places::forHost(c.chosen);
        EXPECT_EQ(places.database, c.database);
        // A host's note lies beside its record; the user's where the user's always does.
        EXPECT_EQ(places.offNote,
            c.database == Places::forUser().database ? Places::forUser().offNote
                                                     : c.database.parent_path() / "record-off");
    }
    // The variable belongs to the whole process, so later tests would see the last case's value if
    // it were not put back, or removed where it was unset before.
    if (before)
        setenv("STATE_DIRECTORY", kept.c_str(), 1);
    else
        unsetenv("STATE_DIRECTORY");
}

} // namespace
} // namespace record
