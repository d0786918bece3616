#include "recorder.h"
#include "schema.h"
#include "settings.h"
#include "testing/child_process.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace record {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TempFolder;

// A recorder into the test's own folder that keeps what it says.
struct RecorderFixture {
    RecorderFixture()
        : places(Places::inside(folder.path())), options{.database = places.database,
                                                     .offNote = places.offNote,
                                                     .say = [this](std::string const& line) { said.push_back(line); },
                                                     .wallMs = [] { return std::int64_t{1'766'400'000'000}; }}
    {
    }

    TempFolder folder;
    Places places;
    SqliteRecorder::Options options;
    std::vector<std::string> said;
};

TEST(SqliteRecorderTest, WritesEveryAttemptInOrderIntoTheSessionOfItsProgram)
{
    RecorderFixture f;
    {
        SqliteRecorder recorder("orbhunt", f.options);
        for (int i = 0; i < 20; ++i)
            recorder.record(testing::follow(1000 + i, 300 + i));
        recorder.flush();
        EXPECT_TRUE(recorder.status().on);
        recorder.record(testing::follow(5000, 999));
    }
    // Ending the recorder writes what was handed over last.
    Store const store = Store::open(f.places.database);
    std::vector<StoredAttempt> const attempts = store.latest(std::nullopt, 100);
    ASSERT_EQ(attempts.size(), 21u);
    EXPECT_EQ(attempts.front().attempt, testing::follow(5000, 999));
    EXPECT_EQ(attempts.back().attempt, testing::follow(1000, 300));
    EXPECT_EQ(attempts.front().session, (Session{attempts.front().session.id, "orbhunt", 1'766'400'000'000}));
    EXPECT_THAT(f.said, ::testing::IsEmpty());
}

TEST(SqliteRecorderTest, ARecorderThatOpensAtStartBringsAnOlderRecordUpToDateOrSaysAtOnceWhyItCannot)
{
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> make;
        bool on;
    };
    std::vector<Case> const cases{
        {"a record of an older version",
            [](fs::path const& path) {
                Store store = Store::open(path);
                store.append(store.beginSession("orbhunt", 1), testing::follow(2, 300));
                store.connection().exec(testing::kWithoutDaySummaries);
            },
            true},
        {"another program's database",
            [](fs::path const& path) {
                fs::create_directories(path.parent_path());
                sqlite::Connection(path).exec("CREATE TABLE notes (text); PRAGMA application_id = 7");
            },
            false},
    };
    for (Case const& each : cases) {
        SCOPED_TRACE(each.name);
        RecorderFixture f;
        each.make(f.places.database);
        f.options.openAtStart = true;
        SqliteRecorder recorder("drillhost", f.options);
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

TEST(SqliteRecorderTest, AHostsDrillsEachWriteIntoASessionOfTheirOwn)
{
    RecorderFixture f;
    {
        SqliteRecorder recorder("drillhost", f.options);
        SqliteRecorder::SessionKey const orbhunt = recorder.beginSession("orbhunt");
        SqliteRecorder::SessionKey const again = recorder.beginSession("orbhunt");
        for (int i = 0; i < 6; ++i)
            recorder.record(testing::follow(1000 + i, 300 + i), i % 2 ? orbhunt : again);
    }
    Store const store = Store::open(f.places.database);
    std::vector<StoredAttempt> attempts = store.latest(std::nullopt, 100);
    ASSERT_EQ(attempts.size(), 6u);
    std::reverse(attempts.begin(), attempts.end());
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        EXPECT_EQ(attempts[i].attempt, testing::follow(1000 + static_cast<int>(i), 300 + static_cast<int>(i)));
        EXPECT_EQ(attempts[i].session, attempts[i % 2].session);
        EXPECT_EQ(attempts[i].session.program, "orbhunt");
    }
    EXPECT_NE(attempts[0].session.id, attempts[1].session.id);
    // The host's own session has no attempt, and is not in the record.
    EXPECT_FALSE(store.latestSession("drillhost"));
}

TEST(SqliteRecorderTest, OnceTheDrillHasClosedTheFileAloneHoldsEveryAttempt)
{
    RecorderFixture f;
    {
        SqliteRecorder recorder("orbhunt", f.options);
        for (int i = 0; i < 30; ++i)
            recorder.record(testing::follow(i, 300 + i));
    }
    EXPECT_FALSE(fs::exists(f.places.database.string() + "-wal"));
    // As a player backs the record up or moves it: the one file, elsewhere.
    fs::path const copy = f.folder / "elsewhere" / "record.sqlite3";
    fs::create_directories(copy.parent_path());
    fs::copy_file(f.places.database, copy);
    Store const store = Store::open(copy);
    EXPECT_EQ(store.count("orbhunt"), 30);
    EXPECT_EQ(store.latest(std::nullopt, 1).front().attempt, testing::follow(29, 329));
}

TEST(SqliteRecorderTest, ARunWithoutAttemptsLeavesNoSession)
{
    RecorderFixture f;
    {
        SqliteRecorder recorder("vorlash", f.options);
    }
    EXPECT_FALSE(fs::exists(f.places.database));
}

TEST(SqliteRecorderTest, RecordingNeverWaitsForTheFileAndKeepsWhatWaited)
{
    RecorderFixture f;
    Store::open(f.places.database);
    SqliteRecorder recorder("orbhunt", f.options);
    {
        // Another program holds the write lock: every hand-over returns at once all
        // the same, and the attempts are written once the lock is let go.
        sqlite::Connection other(f.places.database);
        other.exec("BEGIN IMMEDIATE");
        for (int i = 0; i < 100; ++i)
            recorder.record(testing::follow(i, 500));
        other.exec("COMMIT");
    }
    recorder.flush();
    EXPECT_EQ(Store::open(f.places.database).count(), 100);
}

TEST(SqliteRecorderTest, TwoProgramsRecordingAtOnceBothKeepEveryAttempt)
{
    RecorderFixture f;
    pid_t children[2];
    char const* programs[2] = {"orbhunt", "vorlash"};
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            int status = 0;
            {
                SqliteRecorder recorder(programs[i], f.options);
                for (int n = 0; n < 300; ++n)
                    recorder.record(testing::follow(n, 500));
                recorder.flush();
                status = recorder.status().on ? 0 : 1;
            }
            _exit(status);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Store const store = Store::open(f.places.database);
    EXPECT_EQ(store.count("orbhunt"), 300);
    EXPECT_EQ(store.count("vorlash"), 300);
}

TEST(SqliteRecorderTest, AFaultTurnsRecordingOffSaysOnceWhyAndLeavesANote)
{
    RecorderFixture f;
    testing::writeFile(f.folder / "not-a-folder", "");
    f.options.database = f.folder / "not-a-folder" / "record.sqlite3";
    {
        SqliteRecorder recorder("wardhold", f.options);
        for (int i = 0; i < 5; ++i)
            recorder.record(testing::follow(i, 500));
        recorder.flush();
        SqliteRecorder::Status const status = recorder.status();
        EXPECT_FALSE(status.on);
        EXPECT_THAT(status.why, HasSubstr("cannot be made"));
    }
    ASSERT_EQ(f.said.size(), 1u);
    EXPECT_THAT(f.said[0], HasSubstr("recording is off: the folder"));
    std::optional<OffNote> const note = readOffNote(f.places.offNote);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->program, "wardhold");
    EXPECT_EQ(note->wallMs, 1'766'400'000'000);
    EXPECT_THAT(note->why, HasSubstr("cannot be made"));

    // Once a program records again, the note no longer holds.
    f.options.database = f.places.database;
    {
        SqliteRecorder recorder("wardhold", f.options);
        recorder.record(testing::follow(1, 500));
    }
    EXPECT_FALSE(readOffNote(f.places.offNote));
}

TEST(SqliteRecorderTest, AFileLockedLongerThanTheWaitPausesRecordingAndKeepsEveryAttempt)
{
    RecorderFixture f;
    f.options.store.busyTimeoutMs = 0;
    SqliteRecorder recorder("pellmark", f.options);
    recorder.record(testing::follow(1, 500));
    recorder.flush();
    sqlite::Connection other(f.places.database);
    other.exec("BEGIN IMMEDIATE");
    recorder.record(testing::follow(2, 500));
    recorder.record(testing::follow(3, 500));
    recorder.flush();
    EXPECT_TRUE(recorder.status().on);
    EXPECT_TRUE(recorder.status().paused);
    ASSERT_EQ(f.said.size(), 1u);
    EXPECT_THAT(f.said[0], HasSubstr("locked"));
    other.exec("ROLLBACK");
    recorder.flush();
    EXPECT_FALSE(recorder.status().paused);
    EXPECT_EQ(Store::open(f.places.database).count(), 3);
}

TEST(SqliteRecorderTest, ADamagedRecordIsKeptAsideAndRecordingGoesOn)
{
    RecorderFixture f;
    fs::create_directories(f.places.database.parent_path());
    testing::writeFile(f.places.database, std::string(8192, '\x7f'));
    SqliteRecorder recorder("orbhunt", f.options);
    recorder.record(testing::follow(1, 500));
    recorder.flush();
    EXPECT_TRUE(recorder.status().on);
    ASSERT_EQ(f.said.size(), 1u);
    EXPECT_THAT(f.said[0], HasSubstr("was damaged; it is kept as"));
    EXPECT_EQ(Store::open(f.places.database).count(), 1);
    int damagedFiles = 0;
    for (auto const& entry : fs::directory_iterator(f.places.database.parent_path()))
        damagedFiles += entry.path().filename().string().starts_with("record.sqlite3.damaged-") ? 1 : 0;
    EXPECT_EQ(damagedFiles, 1);
}

TEST(RecorderForTest, RecordsUnlessTheFlagOrTheSettingSaysNot)
{
    TempFolder folder;
    Places const places = Places::inside(folder.path());
    EXPECT_TRUE(recordingEnabled(places.settings));
    EXPECT_NE(dynamic_cast<SqliteRecorder*>(recorderFor("orbhunt", false, places).get()), nullptr);
    EXPECT_NE(dynamic_cast<NoRecorder*>(recorderFor("orbhunt", true, places).get()), nullptr);

    EXPECT_EQ(setRecordingEnabled(places.settings, false), std::nullopt);
    EXPECT_FALSE(recordingEnabled(places.settings));
    EXPECT_NE(dynamic_cast<NoRecorder*>(recorderFor("orbhunt", false, places).get()), nullptr);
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
    std::string const kept = before ? before : "";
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
    if (before)
        setenv("STATE_DIRECTORY", kept.c_str(), 1);
    else
        unsetenv("STATE_DIRECTORY");
}

} // namespace
} // namespace record
