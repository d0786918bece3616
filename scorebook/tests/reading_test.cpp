/*
 * Runs the two ways of reading a record without a window, printCsv for the CSV text and
 * readSnapshot for the window's loader, over records that are whole, damaged, foreign, not made
 * yet, of an older version or kept in PostgreSQL. Most tests write a record in a temporary folder,
 * change the files beneath it, read it both ways, then compare the words, the counts and a picture
 * of the folder taken before. Folders that cannot be written are tested in a child process that
 * has given up root. A gtest failure in the child would not reach the parent, so the child sends
 * back text and an exit status.
 */
#include "catch_description.h"
#include "csv_command.h"
#include "drill_list.h"
#include "loader.h"
#include "schema.h"
#include "testing/child_process.h"
#include "tests/backends.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace scorebook {
namespace {

namespace fs = std::filesystem;
using record::testing::TempFolder;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A record of three attempts in the test's own folder, read as scorebook reads it.
struct ReadingFixture {
    // The store lives only inside this constructor, so each test starts with no connection open to
    // the record.
    ReadingFixture()
    {
        record::Store store = record::Store::open(places.database, practice::drills());
        record::Session const session = store.beginSession("orbhunt", 1);
        // Reactions of 401, 402 and 403 ms at wall times 1 to 3 ms: one day, with a median of 402,
        // which the test of older versions relies on.
        for (int i = 1; i <= 3; ++i)
            store.append(session, record::testing::follow(i, 400 + i));
        state.places = places;
    }

    // The clock stands at 10 ms, just after the attempts the tests write at 1 to 5 ms, so the day
    // they fall on is among the days reported. The last argument asks for a full reading even when
    // nothing changed.
    Snapshot read() { return readSnapshot(state, {.nowMs = 10}, false); }

    // Replaces `out` but adds to `complaints`, so a second call with the same vector keeps the
    // earlier lines.
    int csv(std::string& out, std::vector<std::string>& complaints) const
    {
        std::ostringstream text;
        int const status = printCsv(
            places.database, std::nullopt, text, [&](std::string const& line) { complaints.push_back(line); },
            state.shown);
        out = text.str();
        return status;
    }

    // The order matters: `places` is made from the folder's path, and the folder, declared first,
    // is destroyed last.
    TempFolder folder;
    record::Places const places = record::Places::inside(folder.path());
    LoaderState state;
};

// Counts line ends, so a CSV of n attempts gives n + 1 with its header: the fixture's three
// attempts make 4.
std::size_t linesOf(std::string const& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Every file in a folder, with its bytes and the time it was last changed, to the
// nanosecond: what a reader must leave as it found it.
std::map<std::string, std::pair<std::string, std::int64_t>> pictureOf(fs::path const& folder)
{
    // A sorted map, so two pictures compare equal whatever order the directory iterator gives the
    // entries in.
    std::map<std::string, std::pair<std::string, std::int64_t>> picture;
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        stat(entry.path().c_str(), &status);
        // The 64-bit factor keeps the product whole: 1 700 000 000 s becomes 1.7e18 ns, below the
        // 9.2e18 the type can hold.
        std::int64_t const changed = status.st_mtim.tv_sec * std::int64_t{1'000'000'000} + status.st_mtim.tv_nsec;
        // A subfolder has no bytes but keeps its time, so a file made and removed again inside it
        // still shows. The folder passed in is not an entry itself; only what lies in it is
        // compared.
        picture[fs::relative(entry.path(), folder).string()] = {
            entry.is_regular_file() ? record::testing::contentsOf(entry.path()) : "", changed};
    }
    return picture;
}

// Gives -1 when no report is for `program`, which tells a missing report from one of 0 attempts.
std::int64_t attemptsIn(Snapshot const& snapshot, std::string_view program)
{
    for (record::DrillReport const& each : snapshot.reports)
        if (each.program == program)
            return each.attempts;
    return -1;
}

// Runs `body` as a user that cannot override permissions (as root, a folder is
// always writable: the child gives the folder to nobody and becomes nobody).
void asNobody(TempFolder const& folder, std::function<int(shell::testing::Report const&)> const& body)
{
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights.
    shell::testing::ChildOutcome const outcome = shell::testing::runInChild([&](shell::testing::Report const& report) {
        if (geteuid() == 0) {
            // lchown changes a link itself and not the file it points to. The entries are handed
            // over while the process is still root.
            for (auto const& entry : fs::recursive_directory_iterator(folder.path()))
                if (lchown(entry.path().c_str(), 65534, 65534) != 0)
                    return 3;
            // The group is changed before the user: once setuid has succeeded, the process may no
            // longer change its group. Status 3 is kept for a set-up that failed, so `body` must
            // return other values, 0 for success and 1 for faults.
            if (chown(folder.path().c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                return 3;
        }
        return body(report);
    });
    // A failed ASSERT returns from this function only; the test that called it goes on, and can
    // still restore the folder's permissions.
    ASSERT_TRUE(outcome.exited);
    ASSERT_NE(outcome.status, 3) << "could not give up root";
    EXPECT_EQ(outcome.status, 0) << outcome.report;
}

TEST(ScorebookReadingTest, ANamedFileThatIsNoPracticeRecordIsLeftAsItIsAndSaidInOneLine)
{
    // `make` puts the file at the path, or nothing at all, and `said` is a part of the one
    // complaint expected for it.
    struct Case {
        char const* what;
        std::function<void(fs::path const&)> make;
        char const* said;
    };
    // Returns a maker that owns a copy of the content, since the parameter is gone by the time the
    // maker is called.
    auto text = [](std::string content) {
        return [content](fs::path const& path) { record::testing::writeFile(path, content); };
    };
    auto database = [](char const* sql, bool wal) {
        return [sql, wal](fs::path const& path) {
            record::sqlite::Connection other(path);
            // Without a checkpoint on close, the rows written in WAL mode stay in the -wal file,
            // which is left beside the database.
            other.setCheckpointOnClose(false);
            if (wal)
                other.exec("PRAGMA journal_mode = WAL");
            other.exec(sql);
        };
    };
    // The damaged database begins with the text that opens an SQLite file, its closing zero byte
    // added as a character because a string made from the literal stops before it. So this case
    // gets past the question whether it is SQLite at all, and is told as damaged instead.
    for (Case const& c : std::vector<Case>{
             {"a text file", text("my notes\nsecond line\n"), "is not a practice record: it is not an SQLite database"},
             {"a configuration file", text("[network]\nserver = \"irc://127.0.0.1:6667\"\n"),
                 "is not a practice record: it is not an SQLite database"},
             {"an empty file", text(""), "is empty: it holds no practice record"},
             {"a missing path", [](fs::path const&) {}, "there is no practice record at"},
             {"a damaged database", text(std::string("SQLite format 3") + '\0' + std::string(4000, '\x7f')),
                 "is damaged"},
             {"another program's database",
                 database("CREATE TABLE sessions (who TEXT); INSERT INTO sessions VALUES ('theirs')", false),
                 "is not a practice record: it is a database of another program"},
             // Its WAL without the WAL's index, which SQLite would make beside it.
             {"another program's database with its WAL",
                 database("PRAGMA application_id = 7; CREATE TABLE t (x); INSERT INTO t VALUES (1)", true),
                 "is not a practice record: it belongs to another program (application id 7)"},
             {"an empty database", database("PRAGMA user_version = 0", false), "holds no practice record"},
         }) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        fs::path const path = folder / "record.sqlite3";
        c.make(path);
        // Comes before the picture is taken, so an index that a reader makes beside the WAL counts
        // as a change. Removing a file that is not there does nothing.
        fs::remove(path.string() + "-shm");
        auto const before = pictureOf(folder.path());
        std::string const quoted = "\"" + path.string() + "\"";

        std::ostringstream out;
        std::vector<std::string> complaints;
        // Named on the command line, a missing or empty file is a failure with status 1; the
        // user's own record not made yet, in the next test, gives 0.
        EXPECT_EQ(
            printCsv(
                path, std::nullopt, out, [&](std::string const& line) { complaints.push_back(line); }, Shown::Named),
            1);
        EXPECT_EQ(out.str(), "");
        ASSERT_EQ(complaints.size(), 1u);
        EXPECT_THAT(complaints[0], HasSubstr(quoted));
        EXPECT_THAT(complaints[0], HasSubstr(c.said));
        EXPECT_EQ(complaints[0].find('\n'), std::string::npos);

        LoaderState state{.places = record::Places::beside(path), .shown = Shown::Named};
        Snapshot const snapshot = readSnapshot(state, {.nowMs = 10}, false);
        // The window and the command line must tell the same reason: the status is the complaint
        // set between a fixed opening and a full stop.
        EXPECT_EQ(statusText(snapshot.state, localTimeText), "The record cannot be shown: " + complaints[0] + ".");
        // Compared as a bool, so a failure prints one line and not the bytes of every file.
        EXPECT_TRUE(pictureOf(folder.path()) == before) << "the folder changed";
    }
}

TEST(ScorebookReadingTest, TheUsersOwnRecordNotMadeYetIsARecordOfNoAttemptsAndStaysUnmade)
{
    TempFolder folder;
    record::Places const places = record::Places::inside(folder.path());
    std::ostringstream out;
    // One line and status 0: the header is written though there is no record, and a complaint of
    // any kind fails the test.
    EXPECT_EQ(printCsv(places.database, std::nullopt, out, [](std::string const& line) { ADD_FAILURE() << line; }), 0);
    EXPECT_EQ(linesOf(out.str()), 1u);

    LoaderState state{.places = places};
    Snapshot const snapshot = readSnapshot(state, {.nowMs = 10}, false);
    EXPECT_EQ(statusText(snapshot.state, localTimeText), "Recording is on. 0 attempts in the record.");
    // Neither reader may create the database, nor anything else, just by looking for it.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(ScorebookReadingTest, TheUsersOwnDamagedRecordIsLeftForTheNextDrillToKeepAside)
{
    ReadingFixture f;
    // Writes over the fixture's good record, whose three attempts are then gone; the file still
    // opens like an SQLite database but the rest of it makes no sense.
    record::testing::writeFile(f.places.database, std::string("SQLite format 3") + '\0' + std::string(4000, '\x01'));
    auto const before = pictureOf(f.folder.path());
    std::string out;
    std::vector<std::string> complaints;
    EXPECT_EQ(f.csv(out, complaints), 1);
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_THAT(complaints[0], HasSubstr("the next drill that records keeps it aside and begins a new record"));
    EXPECT_THAT(statusText(f.read().state, localTimeText), StartsWith("The record cannot be shown: \""));
    EXPECT_TRUE(pictureOf(f.folder.path()) == before);
}

TEST(ScorebookReadingTest, ARecordADrillKeptAsideWithItsWalIsListedOnce)
{
    ReadingFixture f;
    record::testing::writeFile(f.places.database, std::string(8192, '\x7f'));
    record::testing::writeFile(f.places.database.string() + "-wal", "its WAL");
    record::testing::writeFile(f.places.database.string() + "-shm", "its index");
    record::Store::keepAside(f.places.database, std::nullopt);
    Snapshot const snapshot = f.read();
    // Three files were there to set aside, yet the list must have a single entry, the database
    // itself; its WAL and index are no records of their own.
    ASSERT_EQ(snapshot.state.keptAside.size(), 1u) << ::testing::PrintToString(snapshot.state.keptAside);
    EXPECT_THAT(snapshot.state.keptAside[0], StartsWith("record.sqlite3.damaged-"));
}

TEST(ScorebookReadingTest, AFullDiskIsToldByTheRecordItselfThoughNoNoteSaysSo)
{
    ReadingFixture f;
    // Stands in for asking the file system, so that the test needs no disk that is really full.
    f.state.diskFull = [](fs::path const&) { return true; };
    Snapshot const snapshot = f.read();
    ASSERT_TRUE(snapshot.state.cannotWrite);
    EXPECT_EQ(statusText(snapshot.state, localTimeText),
        "Recording is off because the disk that holds \"" + f.places.database.string() +
            "\" is full. 3 attempts in the record.");
    // The record holds attempts of orbhunt only, so a report of vorlash in front shows that
    // reading went on and that a drill without attempts gets a report too.
    EXPECT_EQ(snapshot.reports.front().program, "vorlash");
}

TEST(ScorebookReadingTest, ARecordThatADrillHasOpenIsReadAsItIsAndTheDrillStillFoldsItsWalBack)
{
    ReadingFixture f;
    {
        // Stays open until the end of the block, so every reading inside it happens beside a live
        // writer.
        record::Store drill = record::Store::open(f.places.database, practice::drills());
        drill.append(drill.beginSession("orbhunt", 5), record::testing::follow(5, 405));
        EXPECT_EQ(attemptsIn(f.read(), "orbhunt"), 4);
        // Named by a link, whose target has the WAL beside it.
        fs::path const link = f.folder / "link.sqlite3";
        // A WAL looked for under the link's own name, link.sqlite3-wal, would not be found.
        fs::create_symlink(f.places.database, link);
        LoaderState linked{.places = record::Places::beside(link), .shown = Shown::Named};
        EXPECT_EQ(attemptsIn(readSnapshot(linked, {.nowMs = 10}, false), "orbhunt"), 4);
        std::string out;
        std::vector<std::string> complaints;
        EXPECT_EQ(f.csv(out, complaints), 0);
        // The header, the fixture's three attempts and the one just appended.
        EXPECT_EQ(linesOf(out), 5u);
    }
    // scorebook held no connection when the drill closed its own, the last.
    EXPECT_FALSE(fs::exists(f.places.database.string() + "-wal"));
}

TEST(ScorebookReadingTest, ARecordWhoseWalHasNoIndexShowsEveryAttemptAndLeavesTheFolderAsItWas)
{
    for (bool const readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "in a folder that cannot be written" : "in a folder that can be written");
        ReadingFixture f;
        {
            // The two newest attempts only in the WAL, as a program left them that
            // ended without folding it back; its index gone, as a copy leaves it.
            record::Store drill = record::Store::open(f.places.database, practice::drills());
            // Both settings are needed: the first stops SQLite from folding the WAL back on close,
            // the second from doing so while the attempts are appended.
            drill.connection().setCheckpointOnClose(false);
            drill.connection().exec("PRAGMA wal_autocheckpoint = 0");
            record::Session const session = drill.beginSession("orbhunt", 5);
            for (int i = 4; i <= 5; ++i)
                drill.append(session, record::testing::follow(i, 400 + i));
        }
        fs::remove(f.places.database.string() + "-shm");
        // Makes sure the case is the one meant, with attempts still waiting in the WAL.
        ASSERT_GT(fs::file_size(f.places.database.string() + "-wal"), 0u);
        fs::path const data = f.places.database.parent_path();
        auto const before = pictureOf(data);
        // The picture was taken before the files change owner and permissions, and still holds:
        // chown and chmod leave the time of the last change of content alone.
        asNobody(f.folder, [&](shell::testing::Report const& report) {
            // Read and execute without write: files can be listed and opened, but none can be
            // created or removed, so SQLite cannot make the missing index here.
            if (readOnly)
                fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
            Snapshot const snapshot = f.read();
            std::string out;
            std::vector<std::string> complaints;
            int const status = f.csv(out, complaints);
            // Given back inside the child, which may own the folder by now, before the picture is
            // compared.
            if (readOnly)
                fs::permissions(data, fs::perms::owner_all);
            int faults = 0;
            // Takes the place of EXPECT in the child: the text goes to the parent through
            // `report`, and the count of faults decides the exit status.
            auto check = [&](bool holds, std::string const& what) {
                if (!holds) {
                    report(what);
                    ++faults;
                }
            };
            // Three attempts from the fixture and two from the WAL; a reader that passed over the
            // WAL would show 3.
            check(snapshot.state.attempts == 5 && attemptsIn(snapshot, "orbhunt") == 5,
                "shown: " + std::to_string(snapshot.state.attempts) + " " + statusText(snapshot.state, localTimeText));
            check(status == 0 && linesOf(out) == 6, "CSV: " + out);
            check(pictureOf(data) == before, "the folder changed");
            return faults == 0 ? 0 : 1;
        });
    }
}

// Makes the record at `path` as an older version left it: 5 before the summaries of
// each day, 3 before attempts had a place too, 2 before the summaries of sessions.
void makeVersion(fs::path const& path, int version)
{
    record::sqlite::Connection connection(path);
    // The common first step: versions 3 and 2 are made by taking more away from version 5.
    connection.exec(record::testing::kBackToVersion5);
    if (version == 5)
        return;
    // The indexes go first, since SQLite refuses to drop a column that an index still uses.
    connection.exec(
        "DROP INDEX attempts_in_place; DROP INDEX attempts_by_trainee; ALTER TABLE attempts DROP COLUMN network; "
        "ALTER TABLE attempts DROP COLUMN channel; PRAGMA user_version = 3");
    // Goes on from version 3. With application_id back at 0, such a record has to be known as a
    // practice record by something other than its id.
    if (version == 2)
        connection.exec(
            "DROP TRIGGER attempts_counted; DROP TRIGGER attempts_uncounted; DROP TRIGGER attempts_recounted;"
            "DROP TABLE session_kinds; DROP TABLE reaction_counts;"
            "PRAGMA user_version = 2; PRAGMA application_id = 0");
}

TEST(ScorebookReadingTest, ARecordInAFolderThatCannotBeWrittenIsReadAndSaidToBeOff)
{
    for (int const version : {record::schema::kCurrentVersion, 5, 3, 2}) {
        SCOPED_TRACE("a record of version " + std::to_string(version));
        ReadingFixture f;
        if (version != record::schema::kCurrentVersion)
            makeVersion(f.places.database, version);
        fs::path const data = f.places.database.parent_path();
        asNobody(f.folder, [&](shell::testing::Report const& report) {
            // SQLite cannot create a journal in this folder, so an older record cannot be brought
            // up to date first; its attempts have to be read from the tables it has.
            fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
            Snapshot const snapshot = f.read();
            int faults = 0;
            auto check = [&](bool holds, std::string const& what) {
                if (!holds) {
                    report(what);
                    ++faults;
                }
            };
            check(!snapshot.state.openError, "not read: " + snapshot.state.openError.value_or(""));
            check(snapshot.state.attempts == 3, "attempts: " + std::to_string(snapshot.state.attempts));
            std::string const status = statusText(snapshot.state, localTimeText);
            check(
                status.starts_with("Recording is off because the folder \"" + data.string() + "\" cannot be written") &&
                    status.ends_with("3 attempts in the record."),
                status);
            // Stays null when orbhunt has no report, which the checks below test before they use
            // it.
            record::DrillReport const* orbhunt = nullptr;
            for (record::DrillReport const& each : snapshot.reports)
                orbhunt = each.program == "orbhunt" ? &each : orbhunt;
            check(orbhunt && orbhunt->attempts == 3 && orbhunt->latest.size() == 3, "the drill's report is not read");
            // The median of 401, 402 and 403 ms. The versions without daily summaries must come to
            // the same figure.
            check(orbhunt && orbhunt->days.size() == 1 && orbhunt->days[0].attempts == 3 &&
                    orbhunt->days[0].medianReactionMs == 402.0,
                "the chart's day is not read");
            std::string out;
            std::vector<std::string> complaints;
            check(f.csv(out, complaints) == 0 && linesOf(out) == 4, "CSV: " + out);
            return faults == 0 ? 0 : 1;
        });
        // The child left the folder closed. Without this, a test not run as root could not empty
        // the temporary folder when the fixture goes.
        fs::permissions(data, fs::perms::owner_all);
    }
}

// The file PGPASSFILE names, holding the tests' password, for as long as it lives.
class PasswordFile {
public:
    PasswordFile()
    {
        // In a password file a colon parts the fields and a backslash escapes, so both get a
        // backslash in front: a:b becomes a\:b.
        std::string escaped;
        for (char const c : std::string(record::testing::kPassword)) {
            if (c == ':' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        // The four stars match any host, port, database and user.
        record::testing::writeFile(folder_ / "pgpass", "*:*:*:*:" + escaped + "\n");
        // libpq ignores a password file that the group or others may read.
        fs::permissions(folder_ / "pgpass", fs::perms::owner_read | fs::perms::owner_write);
        // Copied into a string, because the pointer getenv gives may no longer hold once setenv
        // changes the variable.
        if (char const* was = std::getenv("PGPASSFILE"))
            was_ = was;
        setenv("PGPASSFILE", (folder_ / "pgpass").c_str(), 1);
    }
    ~PasswordFile()
    {
        // A variable that was not set before is removed again, not left empty.
        if (was_)
            setenv("PGPASSFILE", was_->c_str(), 1);
        else
            unsetenv("PGPASSFILE");
    }
    // A copy would restore the variable a second time, while the other object still counts on it.
    PasswordFile(PasswordFile const&) = delete;
    PasswordFile& operator=(PasswordFile const&) = delete;

private:
    TempFolder folder_;
    std::optional<std::string> was_;
};

TEST(ScorebookReadingTest, ARecordInADatabaseIsShownAndWrittenAsCsvAsTheSameRecordInAFile)
{
    using record::testing::Kept;
    // Skips with the reason, so a machine without a PostgreSQL server does not fail the test.
    if (std::string const why = record::testing::withoutPostgres(); !why.empty())
        GTEST_SKIP() << why;
    record::testing::KeptRecord const file{Kept::InAFile};
    record::testing::KeptRecord const database{Kept::InPostgres};
    for (record::testing::KeptRecord const* kept : {&file, &database}) {
        std::unique_ptr<record::Backend> const store = kept->open();
        record::Session const session = store->beginSession("orbhunt", 1'766'400'000'000);
        // Attempts 0 and 3 fail, the first four are in #team and the last two in #two, and the
        // nicknames take turns, three each. One nickname has a letter beyond ASCII, a comma,
        // quotes and an equals sign, which the CSV has to carry alike from both stores.
        for (int i = 0; i < 6; ++i) {
            shell::Attempt attempt = record::testing::follow(1'766'400'000'000 + i * 1000, 400 + i * 7, i % 3 != 0);
            attempt.network = "irc.example.org:6697";
            attempt.channel = i < 4 ? "#team" : "#two";
            attempt.nickname = i % 2 ? "Kai" : "Zo\xc3\xab, \"the\" =best";
            store->append(session, attempt);
        }
    }
    // Lives to the end of the test, past every reading of the database.
    PasswordFile const password;
    record::Places const inDatabase{.address = database.address().text};
    std::ostringstream fromFile;
    std::ostringstream fromDatabase;
    auto const complain = [](std::string const& line) { ADD_FAILURE() << line; };
    EXPECT_EQ(printCsv(file.file(), std::nullopt, fromFile, complain, Shown::Named), 0);
    EXPECT_EQ(printCsv(inDatabase, std::nullopt, fromDatabase, complain, Shown::Named), 0);
    EXPECT_EQ(fromDatabase.str(), fromFile.str());

    LoaderState fileState{.places = record::Places::beside(file.file()), .shown = Shown::Named};
    LoaderState databaseState{.places = inDatabase, .shown = Shown::Named};
    record::Choice const team{.place = record::Place{"irc.example.org:6697", "#team"}};
    // The whole record, one channel and one trainee, each read with a clock almost 28 hours after
    // the session began.
    for (record::Choice const& choice : {record::Choice{}, team, record::Choice{.trainee = "Kai"}}) {
        Snapshot const shown = readSnapshot(databaseState, {.nowMs = 1'766'500'000'000}, false, choice);
        Snapshot const expected = readSnapshot(fileState, {.nowMs = 1'766'500'000'000}, false, choice);
        ASSERT_FALSE(shown.state.openError) << *shown.state.openError;
        // Stays 6 for each choice: the state counts the whole record, and the choice narrows only
        // the reports.
        EXPECT_EQ(shown.state.attempts, 6);
        EXPECT_EQ(shown.choices.places, expected.choices.places);
        EXPECT_EQ(shown.choices.trainees, expected.choices.trainees);
        // Stops here when the sizes differ, since the loop indexes both lists.
        ASSERT_EQ(shown.reports.size(), expected.reports.size());
        for (std::size_t i = 0; i < shown.reports.size(); ++i) {
            EXPECT_EQ(shown.reports[i].attempts, expected.reports[i].attempts);
            EXPECT_EQ(shown.reports[i].days.size(), expected.reports[i].days.size());
            EXPECT_EQ(shown.reports[i].latest.size(), expected.reports[i].latest.size());
        }
        // The coach advises the trainee chosen alone, from the same attempts.
        EXPECT_EQ(shown.coached, choice.trainee.value_or(""));
        ASSERT_EQ(shown.advice.size(), expected.advice.size());
        for (std::size_t i = 0; i < shown.advice.size(); ++i) {
            EXPECT_EQ(shown.advice[i].attempts, expected.advice[i].attempts);
            EXPECT_EQ(shown.advice[i].spots, expected.advice[i].spots);
        }
    }
    // A reading that finds nothing new reads no report again.
    EXPECT_FALSE(readSnapshot(databaseState, {.nowMs = 1'766'500'000'000}, true).read);
}

} // namespace
} // namespace scorebook
