#include "catch_description.h"
#include "csv_command.h"
#include "loader.h"
#include "schema.h"
#include "testing/child_process.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <sstream>

#include <unistd.h>

namespace scorebook {
namespace {

namespace fs = std::filesystem;
using record::testing::TempFolder;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A record of three attempts in the test's own folder, read as scorebook reads it.
struct ReadingFixture {
    ReadingFixture()
    {
        record::Store store = record::Store::open(places.database);
        record::Session const session = store.beginSession("orbhunt", 1);
        for (int i = 1; i <= 3; ++i)
            store.append(session, record::testing::follow(i, 400 + i));
        state.places = places;
        state.say = [this](std::string const& line) { said.push_back(line); };
    }

    Snapshot read() { return readSnapshot(state, {.nowMs = 10}, false); }

    int csv(std::string& out, std::vector<std::string>& complaints) const
    {
        std::ostringstream text;
        int const status =
            printCsv(places.database, std::nullopt, text, [&](std::string const& line) { complaints.push_back(line); });
        out = text.str();
        return status;
    }

    TempFolder folder;
    record::Places const places = record::Places::inside(folder.path());
    LoaderState state;
    std::vector<std::string> said;
};

std::size_t linesOf(std::string const& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ScorebookReadingTest, ADamagedRecordKeptAsideWithItsWalIsSaidOnceAndListedOnce)
{
    ReadingFixture f;
    record::testing::writeFile(f.places.database, std::string(8192, '\x7f'));
    record::testing::writeFile(f.places.database.string() + "-wal", "its WAL");
    record::testing::writeFile(f.places.database.string() + "-shm", "its index");
    Snapshot const first = f.read();
    ASSERT_EQ(first.state.keptAside.size(), 1u) << ::testing::PrintToString(first.state.keptAside);
    EXPECT_THAT(first.state.keptAside[0], StartsWith("record.sqlite3.damaged-"));
    ASSERT_EQ(f.said.size(), 1u);
    EXPECT_THAT(
        f.said[0], HasSubstr("kept as \"" + (f.places.database.parent_path() / first.state.keptAside[0]).string()));
    EXPECT_EQ(f.read().state.keptAside.size(), 1u);
    EXPECT_EQ(f.said.size(), 1u);
}

TEST(ScorebookReadingTest, CsvOfADamagedRecordSaysWhereItIsKeptAndFails)
{
    ReadingFixture f;
    record::testing::writeFile(f.places.database, "SQLite format 3" + std::string(100, '\x01'));
    std::string out;
    std::vector<std::string> complaints;
    EXPECT_EQ(f.csv(out, complaints), 1);
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_THAT(complaints[0], HasSubstr("\"" + f.places.database.string() + "\" was damaged; it is kept as \""));
    EXPECT_EQ(out, "");
}

TEST(ScorebookReadingTest, CsvOfNoRecordIsTheHeaderAloneAndMakesNoFile)
{
    TempFolder folder;
    std::ostringstream out;
    fs::path const database = folder / "data" / "record.sqlite3";
    EXPECT_EQ(printCsv(database, std::nullopt, out, [](std::string const& line) { ADD_FAILURE() << line; }), 0);
    EXPECT_EQ(linesOf(out.str()), 1u);
    EXPECT_FALSE(fs::exists(database));
}

TEST(ScorebookReadingTest, CsvOfAnotherProgramsDatabaseFailsAndLeavesIt)
{
    TempFolder folder;
    fs::path const database = folder / "record.sqlite3";
    {
        record::sqlite::Connection other(database);
        other.exec("CREATE TABLE sessions (who TEXT); INSERT INTO sessions VALUES ('theirs')");
    }
    std::string const before = record::testing::contentsOf(database);
    std::ostringstream out;
    std::vector<std::string> complaints;
    EXPECT_EQ(printCsv(database, std::nullopt, out, [&](std::string const& line) { complaints.push_back(line); }), 1);
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_THAT(complaints[0], HasSubstr("is not a practice record"));
    EXPECT_TRUE(record::testing::contentsOf(database) == before);
}

TEST(ScorebookReadingTest, AFullDiskIsToldByTheRecordItselfThoughNoNoteSaysSo)
{
    ReadingFixture f;
    f.state.diskFull = [](fs::path const&) { return true; };
    Snapshot const snapshot = f.read();
    ASSERT_TRUE(snapshot.state.cannotWrite);
    EXPECT_EQ(statusText(snapshot.state, localTimeText),
        "Recording is off because the disk that holds \"" + f.places.database.string() +
            "\" is full. 3 attempts in the record.");
    EXPECT_EQ(snapshot.reports.front().program, "vorlash");
}

// Makes the record at `path` as an older version left it: 5 before the summaries of
// each day, 3 before attempts had a place too, 2 before the summaries of sessions.
void makeVersion(fs::path const& path, int version)
{
    record::sqlite::Connection connection(path);
    connection.exec(record::testing::kWithoutDaySummaries);
    if (version == 5)
        return;
    connection.exec(
        "DROP INDEX attempts_in_place; DROP INDEX attempts_by_trainee; ALTER TABLE attempts DROP COLUMN network; "
        "ALTER TABLE attempts DROP COLUMN channel; PRAGMA user_version = 3");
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
        shell::testing::ChildOutcome const outcome =
            shell::testing::runInChild([&](shell::testing::Report const& report) {
                // As root a folder is always writable: the child becomes nobody.
                if (geteuid() == 0) {
                    for (auto const& entry : fs::recursive_directory_iterator(f.folder.path()))
                        if (lchown(entry.path().c_str(), 65534, 65534) != 0)
                            return 3;
                    if (chown(f.folder.path().c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                        return 3;
                }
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
                check(status.starts_with(
                          "Recording is off because the folder \"" + data.string() + "\" cannot be written") &&
                        status.ends_with("3 attempts in the record."),
                    status);
                record::DrillReport const* orbhunt = nullptr;
                for (record::DrillReport const& each : snapshot.reports)
                    orbhunt = each.program == "orbhunt" ? &each : orbhunt;
                check(
                    orbhunt && orbhunt->attempts == 3 && orbhunt->latest.size() == 3, "the drill's report is not read");
                check(orbhunt && orbhunt->days.size() == 1 && orbhunt->days[0].attempts == 3 &&
                        orbhunt->days[0].medianReactionMs == 402.0,
                    "the chart's day is not read");
                std::string out;
                std::vector<std::string> complaints;
                check(f.csv(out, complaints) == 0 && linesOf(out) == 4, "CSV: " + out);
                return faults == 0 ? 0 : 1;
            });
        ASSERT_TRUE(outcome.exited);
        ASSERT_NE(outcome.status, 3) << "could not give up root";
        EXPECT_EQ(outcome.status, 0) << outcome.report;
        fs::permissions(data, fs::perms::owner_all);
    }
}

} // namespace
} // namespace scorebook
