/*
 * Tests the practice record through two ways of keeping it, a SQLite file and Postgres, and then
 * what belongs to the file alone. The BackendTest cases run once for each kind of record, through
 * the shared Backend interface; they write, open the record again and compare what comes back. The
 * StoreTest cases work on files in temporary folders, and many make an older, foreign or damaged
 * file with plain SQL before handing it to Store::open. The summaries and medians are compared
 * with slower counts made from the attempts themselves.
 */
#include "beater_description.h"
#include "catch_description.h"
#include "chaser_description.h"
#include "drill_list.h"
#include "keeper_description.h"
#include "report.h"
#include "schema.h"
#include "store.h"
#include "tests/backends.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <functional>

namespace record {
namespace {

using shell::Attempt;
using ::testing::ElementsAre;
using testing::TempFolder;

// Every kind and outcome, every optional field both set and not, and texts that
// need care: quotes, commas, line breaks, characters beyond ASCII.
std::vector<Attempt> everyField()
{
    // Designated initializers leave the unnamed fields at their defaults, and that is how the
    // optional fields are left unset. A reaction of 0 and a streak of 0 stand beside attempts
    // without either, so a backend that stored "not set" as zero would fail the comparison. The
    // pass has to stay last if the reopening test is to find everyField().back() as the latest
    // attempt.
    return {
        {.kind = catchdrill::kFollow,
            .outcome = catchdrill::outcomes::kFollowed,
            .reactionMs = 730,
            .move = "::loop the loop::",
            .wallMs = 1'766'400'000'123,
            .periodMs = 500,
            .timeOption = false,
            .nickname = "Zoë",
            .network = "irc.example.org:6697",
            .channel = "#team"},
        {.kind = catchdrill::kFollow,
            .outcome = catchdrill::outcomes::kMissed,
            .reactionMs = 0,
            .move = "::up::",
            .wallMs = 1'766'400'001'000,
            .periodMs = 2500,
            .timeOption = true,
            .nickname = "a,b \"c\"\nd"},
        {.kind = catchdrill::kCatch,
            .outcome = catchdrill::outcomes::kCaught,
            .streak = 7,
            .wallMs = 1'766'400'002'000,
            .periodMs = 1000,
            .nickname = "NickName"},
        {.kind = catchdrill::kCatch,
            .outcome = catchdrill::outcomes::kNoCatch,
            .streak = 0,
            .wallMs = 1'766'400'003'000,
            .periodMs = 1000,
            .nickname = ""},
        {.kind = beaterdrill::kHit,
            .outcome = beaterdrill::outcomes::kHits,
            .reactionMs = 1234,
            .secondMs = 266,
            .wallMs = 1'766'400'004'000,
            .periodMs = 1500,
            .nickname = "Bob"},
        {.kind = beaterdrill::kHit,
            .outcome = beaterdrill::outcomes::kMisses,
            .reactionMs = 2100,
            .secondMs = -400,
            .wallMs = 1'766'400'005'000,
            .periodMs = 6000,
            .nickname = "Bob"},
        {.kind = beaterdrill::kHit,
            .outcome = beaterdrill::outcomes::kMisses,
            .wallMs = 1'766'400'005'500,
            .periodMs = 1000},
        {.kind = chaserdrill::kAttack,
            .outcome = chaserdrill::outcomes::kScores,
            .reactionMs = 3001,
            .wallMs = 1'766'400'006'000,
            .periodMs = 2000,
            .nickname = "x"},
        {.kind = chaserdrill::kAttack,
            .outcome = chaserdrill::outcomes::kNoApproach,
            .reactionMs = 10,
            .wallMs = 1'766'400'007'000},
        {.kind = chaserdrill::kAttack,
            .outcome = chaserdrill::outcomes::kNoShotTaken,
            .reactionMs = 11,
            .wallMs = 1'766'400'008'000},
        {.kind = chaserdrill::kAttack,
            .outcome = chaserdrill::outcomes::kBlocked,
            .reactionMs = 4400,
            .wallMs = 1'766'400'009'000},
        {.kind = keeperdrill::kSave,
            .outcome = keeperdrill::outcomes::kBlocked,
            .reactionMs = 800,
            .secondMs = 650,
            .namedGoal = true,
            .wallMs = 1'766'400'010'000,
            .periodMs = 1500},
        {.kind = keeperdrill::kSave,
            .outcome = keeperdrill::outcomes::kBlocked,
            .reactionMs = 820,
            .secondMs = 600,
            .namedGoal = false,
            .wallMs = 1'766'400'011'000,
            .periodMs = 3000},
        {.kind = keeperdrill::kSave,
            .outcome = keeperdrill::outcomes::kNotReady,
            .secondMs = 900,
            .namedGoal = true,
            .wallMs = 1'766'400'012'000,
            .periodMs = 4000},
        {.kind = keeperdrill::kSave, .outcome = keeperdrill::outcomes::kChaserScored, .wallMs = 1'766'400'013'000},
        {.kind = keeperdrill::kSave, .outcome = keeperdrill::outcomes::kPass, .wallMs = 1'766'400'014'000},
    };
}

// Collects the attempts in the order forEach visits them, dropping the id and session stored
// beside each. Callers compare the result with a vector written in storing order, so they check
// the order as well as the contents.
std::vector<Attempt> attemptsIn(Backend const& store)
{
    std::vector<Attempt> attempts;
    store.forEach(std::nullopt, [&](StoredAttempt const& stored) { attempts.push_back(stored.attempt); });
    return attempts;
}

class BackendTest : public ::testing::TestWithParam<testing::Kept> {
protected:
    // unavailable() gives the reason the record can't be used, or an empty string when it can.
    // Skipping in SetUp keeps the test body from running, so the bodies can call open() without
    // asking again.
    void SetUp() override
    {
        if (std::string const why = kept.unavailable(); !why.empty())
            GTEST_SKIP() << why;
    }

    // Made anew for each test from its parameter. Several open() calls on the same object reach
    // the same record, which the reopening test depends on.
    testing::KeptRecord const kept{GetParam()};
};

TEST_P(BackendTest, KeepsEveryFieldOfEveryAttemptAcrossReopening)
{
    // Declared outside the block because the session has to be compared after the store that began
    // it has been closed.
    Session session;
    {
        std::unique_ptr<Backend> const store = kept.open();
        session = store->beginSession("orbhunt", 1'766'399'999'000);
        for (Attempt const& attempt : everyField())
            store->append(session, attempt);
    }
    // The list holds both stores until the loop ends, so the reading one is open beside the
    // writing one. Elements of such a list are const, and a unique_ptr can't be copied, hence the
    // reference.
    for (std::unique_ptr<Backend> const& store : {kept.open(), kept.openToRead()}) {
        EXPECT_EQ(attemptsIn(*store), everyField());
        std::vector<StoredAttempt> const latest = store->latest(std::nullopt, 2);
        // A fatal check, since the lines below index both elements.
        ASSERT_EQ(latest.size(), 2u);
        EXPECT_EQ(latest[0].attempt, everyField().back());
        EXPECT_EQ(latest[0].session, session);
        EXPECT_GT(latest[0].id, latest[1].id);
        // No attempt has the id in the middle. An unknown id is left out of the answer, so three
        // ids asked for give two attempts.
        EXPECT_EQ(store->attempts({latest[0].id, 999'999, latest[1].id}).size(), 2u);
        EXPECT_EQ(store->lastId(), latest[0].id);
    }
}

TEST_P(BackendTest, ClearingForgetsEverythingAndARunningSessionGoesOn)
{
    // Stays open throughout, so the clearing is seen by the same store that began the running
    // session and goes on writing to it.
    std::unique_ptr<Backend> const store = kept.open();
    Session const running = store->beginSession("orbhunt", 10);
    store->append(running, testing::follow(100, 500));
    store->clear();
    EXPECT_EQ(store->count(), 0);
    EXPECT_FALSE(store->latestSession("orbhunt"));

    // A program that was recording while the player cleared goes on in its session,
    // and a session begun after the clearing never takes its number.
    Session const later = store->beginSession("orbhunt", 20);
    EXPECT_GT(later.id, running.id);
    // The session was begun before clear(), after which no latest session was found. Appending
    // with it must still work, and the attempt must come back under the full session and its
    // program, which the search for "orbhunt" below relies on.
    store->append(running, testing::follow(200, 600));
    std::vector<StoredAttempt> const latest = store->latest("orbhunt", 10);
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest[0].session, running);
    EXPECT_EQ(store->count(), 1);
}

TEST_P(BackendTest, TheStandingsRankAnEarlierBestBeforeAnEqualOneSetLater)
{
    Place const team{"irc.example.org:6697", "#team"};
    // Places the attempt in the team's channel unless the caller changes it afterwards. An attempt
    // with followed = false has a reaction time too, which lets the test show that speed without
    // success earns no standing.
    auto const follow = [&](std::string nickname, std::int64_t wallMs, int reactionMs, bool followed = true) {
        Attempt attempt = testing::follow(wallMs, reactionMs, followed);
        attempt.nickname = std::move(nickname);
        attempt.network = team.network;
        attempt.channel = team.channel;
        return attempt;
    };
    // As fast as Alice and Bob, but in another channel of the same network, so Frank must not
    // appear in the team's standings.
    Attempt elsewhere = follow("Frank", 100, 450);
    elsewhere.channel = "#other";
    // In the order they are stored: Alice's best was set before Bob's, and stored
    // after it, as attempts that waited beside the record are; carol's was set at the
    // same moment as Alice's, and stored after it.
    std::vector<Attempt> const attempts{follow("Bob", 3000, 450), follow("Alice", 1000, 450),
        follow("carol", 1000, 450), follow("Alice", 4000, 450), follow("ALICE", 100, 470), follow("Dave", 5000, 400),
        follow("Erin", 50, 300, false), elsewhere};
    // Turns each standing into one line such as "Dave 400 at 5000", so that order, name, value and
    // time are checked together and a failure is readable.
    auto const shown = [](std::vector<Standing> const& standings) {
        std::vector<std::string> lines;
        for (Standing const& each : standings)
            lines.push_back(each.trainee + " " + std::to_string(each.value) + " at " + std::to_string(each.wallMs));
        return lines;
    };
    // The best ranked here is a reaction time where less is better: Dave's 400 comes before the
    // 450s. Among equal values the earlier time goes first, then the one stored first, which gives
    // Alice and carol at 1000 before Bob at 3000.
    shell::BestDescription const& fastest = catchdrill::description().bests.front();
    // A file of an older version, read as it is, finds them among the attempts.
    for (bool const keptBests : {true, false}) {
        // The older layout is made with SQL for the SQLite file, so the second round is for that
        // backend alone. It is the last round, so leaving the loop skips nothing else.
        if (!keptBests && GetParam() != testing::Kept::InAFile)
            break;
        SCOPED_TRACE(keptBests ? "kept by the record" : "found among the attempts of an older record");
        // A new record for each round, apart from the fixture's own, so the second round doesn't
        // start with the attempts of the first.
        testing::KeptRecord const record{GetParam()};
        {
            std::unique_ptr<Backend> const store = record.open();
            store->appendAll(store->beginSession("orbhunt", 0), attempts);
            // Runs after the attempts are stored, so they are written in the current layout and
            // then taken back to the older one. The reference cast throws if the backend is not a
            // Store, which the break above rules out.
            if (!keptBests)
                dynamic_cast<Store&>(*store).connection().exec(testing::kBackToVersion7);
        }
        // The file is opened with Store::view and not Store::open, because open would migrate it
        // and the second round would no longer read an older layout.
        std::unique_ptr<Backend> const store = record.kept() == testing::Kept::InAFile
            ? std::make_unique<Store>(Store::view(record.file(), practice::drills()))
            : record.openToRead();
        // The pointer is null for a backend that is not a Store, and the check is then passed
        // over. For the file it proves that the round really reads from the source it names: kept
        // bests in the first, the attempts in the second.
        if (auto const* const file = dynamic_cast<Store const*>(store.get())) {
            EXPECT_EQ(schema::keepsBest(file->connection(), fastest), keptBests);
        }
        // "ALICE" at 100 with 470 counts as the same trainee as "Alice" but is slower, so it
        // doesn't replace 450. Alice's second 450, at 4000, doesn't replace the one at 1000
        // either. Erin's 300 was a miss, and Frank's was elsewhere.
        EXPECT_THAT(shown(store->standings(team, fastest, 5)),
            ElementsAre("Dave 400 at 5000", "Alice 450 at 1000", "carol 450 at 1000", "Bob 450 at 3000"));
        EXPECT_THAT(shown(store->standings(team, fastest, 2)), ElementsAre("Dave 400 at 5000", "Alice 450 at 1000"));
        // Asked in lower case although the attempts have "Alice" and "ALICE". The fatal check
        // comes first because the next line dereferences the result.
        ASSERT_TRUE(store->standingOf(team, fastest, "alice"));
        EXPECT_EQ(store->standingOf(team, fastest, "alice")->wallMs, 1000);
        EXPECT_FALSE(store->standingOf(team, fastest, "Erin"));
    }
}

// What the coach reads: a trainee's latest attempts of one kind, oldest first, by
// their nickname whatever its case and in the place chosen.
TEST_P(BackendTest, TheRecentAttemptsAreAChoicesLatestOfOneKindOldestFirst)
{
    std::unique_ptr<Backend> const store = kept.open();
    Session const session = store->beginSession("orbhunt", 1'766'399'999'000);
    // Leaves wallMs at its default, so the attempts all have the same time and their order can
    // come only from the order in which they were stored.
    auto const follow = [&](std::string nick, std::string channel, int reactionMs) {
        store->append(session,
            {.kind = catchdrill::kFollow,
                .outcome = catchdrill::outcomes::kFollowed,
                .reactionMs = reactionMs,
                .move = "::up::",
                .nickname = std::move(nick),
                .network = "net",
                .channel = std::move(channel)});
    };
    // Each round adds one follow for Kai in the team's channel, one for Mira, one for kai in
    // another channel, and one catch. The hundreds of the reaction time tell who and where, and
    // the last digit tells the round.
    for (int i = 0; i < 5; ++i) {
        follow("Kai", "#team", 100 + i);
        follow("Mira", "#team", 200 + i);
        follow("kai", "#other", 300 + i);
        store->append(
            session, {.kind = catchdrill::kCatch, .outcome = catchdrill::outcomes::kNoCatch, .nickname = "Kai"});
    }
    // Reduces the attempts to their reaction times. An attempt without one would show as -1, a
    // value no follow here has.
    auto const reactions = [&](Choice const& choice, int limit) {
        std::vector<int> found;
        for (Attempt const& attempt : recentAttempts(*store, catchdrill::kFollow, choice, limit))
            found.push_back(attempt.reactionMs.value_or(-1));
        return found;
    };
    Place const team{"net", "#team"};
    // Kai's follows in this channel are 100 to 104. The latest three are 102, 103 and 104, given
    // oldest first although the limit counts from the newest.
    EXPECT_THAT(reactions({.place = team, .trainee = "KAI"}, 3), ElementsAre(102, 103, 104));
    // Without a place both channels count, so the last two rounds interleave as they were stored:
    // 103, 303, 104, 304.
    EXPECT_THAT(reactions({.trainee = "Kai"}, 4), ElementsAre(103, 303, 104, 304));
    EXPECT_THAT(reactions({.place = team, .trainee = "Nobody"}, 3), ::testing::IsEmpty());
    // The limit of 10 is more than there are, so all five catches come back. They were stored
    // without a network or channel, which a choice without a place still matches.
    EXPECT_EQ(recentAttempts(*store, catchdrill::kCatch, {.trainee = "kai"}, 10).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, BackendTest, ::testing::Values(testing::Kept::InAFile, testing::Kept::InPostgres), testing::nameOf);

TEST(StoreTest, TheFileIsOfThisVersion)
{
    TempFolder folder;
    Store const store = Store::open(folder / "record.sqlite3", practice::drills());
    EXPECT_EQ(store.connection().integer("PRAGMA user_version"), schema::kCurrentVersion);
}

TEST(StoreTest, UsesWalAndMakesTheFoldersItNeeds)
{
    TempFolder folder;
    // Neither "a" nor "b" exists yet, so opening has to make both levels.
    Store store = Store::open(folder / "a" / "b" / "record.sqlite3", practice::drills());
    sqlite::Statement mode = store.connection().prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
    EXPECT_TRUE(std::filesystem::exists(folder / "a" / "b" / "record.sqlite3"));
}

TEST(StoreTest, MigratesAFileMadeByTheFirstSchema)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    {
        // The connection closes at the end of the block, so Store::open meets a finished file that
        // nobody else holds.
        sqlite::Connection first(path);
        schema::createFirstSchema(first);
        first.exec("INSERT INTO sessions (id, program, started_ms) VALUES (1, 'orbhunt', 1000), (2, 'wardhold', 5000);"
                   "INSERT INTO attempts (session_id, kind, outcome, reaction_ms, move, wall_ms, period_ms, "
                   "time_option, nickname) VALUES (1, 'follow', 'followed', 640, '::up::', 2000, 2000, 0, 'Ann'),"
                   "(1, 'follow', 'missed', 300, '::down::', 3000, 2000, 1, 'Ann');"
                   "INSERT INTO attempts (session_id, kind, outcome, wall_ms, period_ms, time_option, nickname) "
                   "VALUES (2, 'save', 'pass', 6000, 3000, 0, 'Ann')");
    }
    // Opening does the migrating; everything below reads the result.
    Store const store = Store::open(path, practice::drills());
    EXPECT_EQ(store.connection().integer("PRAGMA user_version"), schema::kCurrentVersion);
    std::vector<Attempt> const attempts = attemptsIn(store);
    ASSERT_EQ(attempts.size(), 3u);
    // Compares the whole attempt, so fields the first schema had no column for must come back as
    // the defaults of Attempt.
    EXPECT_EQ(attempts[0],
        (Attempt{.kind = catchdrill::kFollow,
            .outcome = catchdrill::outcomes::kFollowed,
            .reactionMs = 640,
            .move = "::up::",
            .wallMs = 2000,
            .periodMs = 2000,
            .nickname = "Ann"}));
    EXPECT_TRUE(attempts[1].timeOption);
    // What the old file did not keep, the migration works out: a missed follow does
    // not count as a success, a pass does.
    EXPECT_EQ(store.sessionFigures(catchdrill::kFollow, 1).successes, 1);
    EXPECT_EQ(store.sessionFigures(keeperdrill::kSave, 2).successes, 1);
    EXPECT_EQ(store.extreme(catchdrill::kFollow, Store::Column::Reaction, false, false)->value, 640);
    EXPECT_EQ(
        store.connection().integer("SELECT count(*) FROM sqlite_master WHERE name = 'attempts_by_kind_and_time'"), 1);
    EXPECT_EQ(store.connection().integer("PRAGMA application_id"), schema::kApplicationId);
    EXPECT_EQ(store.count("orbhunt"), 2);
    // Session 2 itself is excluded, which leaves session 1 with 640 and 300. The median counts the
    // missed follow too: (640 + 300) / 2 = 470.
    EXPECT_EQ(store.figuresBefore(catchdrill::kFollow, 2).medianReactionMs, 470.0);
}

TEST(StoreTest, AFileOfTheThirdSchemaGainsTheNetworkAndChannelOfEachAttempt)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    std::vector<Attempt> written = everyField();
    // The two columns are dropped below and their texts go with them, so the attempts are written
    // without any. Otherwise the comparison after migrating could not hold.
    for (Attempt& attempt : written)
        attempt.network = attempt.channel = "";
    {
        Store store = Store::open(path, practice::drills());
        store.appendAll(store.beginSession("orbhunt", 1), written);
        // What a version-3 file is: the same record without the two columns.
        store.connection().exec(testing::kBackToVersion5);
        // The indexes go first because SQLite refuses to drop a column that an index uses. The
        // version is set as well, since it is what tells Store::open which steps the file still
        // needs.
        store.connection().exec(
            "DROP INDEX attempts_in_place; DROP INDEX attempts_by_trainee; ALTER TABLE attempts DROP COLUMN network; "
            "ALTER TABLE attempts DROP COLUMN channel; PRAGMA user_version = 3");
    }
    Store store = Store::open(path, practice::drills());
    EXPECT_EQ(store.connection().integer("PRAGMA user_version"), schema::kCurrentVersion);
    EXPECT_EQ(attemptsIn(store), written);
    EXPECT_EQ(store.count(), static_cast<std::int64_t>(written.size()));
    // The migrated columns must also take new values, so one attempt with a network and channel is
    // written to the existing session and read back.
    Attempt placed = written.front();
    placed.network = "127.0.0.1:6667";
    placed.channel = "#practice";
    store.append(*store.latestSession("orbhunt"), placed);
    EXPECT_EQ(store.latest(std::nullopt, 1).at(0).attempt, placed);
}

TEST(StoreTest, LeavesAFileOfANewerVersionAsItIs)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    {
        sqlite::Connection newer(path);
        newer.exec("CREATE TABLE future (x); PRAGMA user_version = 99");
    }
    // The whole file is read before and after, so even a change to its header would be noticed.
    std::string const before = testing::contentsOf(path);
    try {
        // Must throw. FAIL() is reached only if it doesn't, and it ends the test by returning, so
        // the handler below doesn't see it.
        Store::open(path, practice::drills());
        FAIL() << "opened a record of a newer version";
    } catch (StoreError const& error) {
        EXPECT_EQ(error.fault(), Fault::Newer);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("newer version"));
    }
    EXPECT_TRUE(testing::contentsOf(path) == before);
}

TEST(StoreTest, MedianOfAnOddAndAnEvenNumberOfValues)
{
    struct Case {
        std::vector<int> values;
        std::optional<double> median;
    };
    // An even number of values gives the mean of the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4
    // and gives 2.5. No values give no median, not zero.
    for (Case c : std::vector<Case>{
             {{}, std::nullopt}, {{5}, 5.0}, {{9, 1, 5}, 5.0}, {{4, 1, 3, 2}, 2.5}, {{700, 700, 100, 900}, 700.0}}) {
        // The copy leaves c.values as listed for the failure message, whatever medianOf does to
        // its argument.
        std::vector<int> values = c.values;
        EXPECT_EQ(medianOf(values), c.median) << ::testing::PrintToString(c.values);
    }
}

} // namespace
} // namespace record

namespace record {
namespace {

namespace fs = std::filesystem;

TEST(StoreTest, EachFileThatIsNotARecordOfThisBuildIsLeftAsItIsOrKeptAsideAndSaid)
{
    struct Case {
        char const* name;
        // Makes the file at the path.
        std::function<void(fs::path const&)> make;
        // The fault opening it, or none when it is kept aside and a new record begins.
        std::optional<Fault> fault;
        char const* said;
    };
    // The inner lambda captures the text by value because it runs after withSql has returned. The
    // connection is a temporary, closed as soon as the SQL has run, so the file is complete before
    // its bytes are read.
    auto withSql = [](std::string sql) { return [sql](fs::path const& path) { sqlite::Connection(path).exec(sql); }; };
    // Files that can be read but belong to something else, or to a newer version, must be refused
    // with a fault. Unreadable ones must be moved aside. The newer record has the right
    // application id so that its version decides, and its 9 must stay above
    // schema::kCurrentVersion.
    std::vector<Case> const cases{
        {"another program's database", withSql("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x')"),
            Fault::Foreign, "is not a practice record"},
        {"another program's database with sessions of its own",
            withSql(
                "CREATE TABLE sessions (id INTEGER PRIMARY KEY, who TEXT); INSERT INTO sessions (who) VALUES ('x')"),
            Fault::Foreign, "is not a practice record"},
        {"a database marked as another program's",
            withSql("PRAGMA application_id = 1234; CREATE TABLE sessions (program TEXT)"), Fault::Foreign,
            "application id 1234"},
        {"a record of a newer version",
            withSql("PRAGMA application_id = " + std::to_string(schema::kApplicationId) +
                "; PRAGMA user_version = 9; CREATE TABLE sessions (program TEXT)"),
            Fault::Newer, "newer version"},
        {"a damaged record", [](fs::path const& path) { testing::writeFile(path, std::string(5000, '\x7f')); },
            std::nullopt, ""},
        {"a truncated record",
            [](fs::path const& path) {
                {
                    // The inner block closes the store before the file is cut. Closing the last
                    // connection brings the write-ahead log into the main file, so the size halved
                    // below is that of the full record.
                    Store store = Store::open(path, practice::drills());
                    std::vector<Attempt> many(400, testing::follow(1, 500));
                    store.appendAll(store.beginSession("orbhunt", 1), many);
                }
                fs::resize_file(path, fs::file_size(path) / 2);
            },
            std::nullopt, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::path const path = folder / "record.sqlite3";
        c.make(path);
        std::string const before = testing::contentsOf(path);
        try {
            Store store = Store::open(path, practice::drills());
            // Opening without an error is right only for a case without a fault. As a fatal check
            // it ends the whole test, so later cases do not run.
            ASSERT_FALSE(c.fault) << "opened";
            ASSERT_TRUE(store.keptAside());
            // The old bytes must be found unchanged under the new name, while the store now open
            // is an empty record.
            EXPECT_TRUE(testing::contentsOf(*store.keptAside()) == before);
            EXPECT_EQ(store.count(), 0);
            EXPECT_EQ(store.connection().integer("PRAGMA application_id"), schema::kApplicationId);
        } catch (StoreError const& error) {
            // A case that expects no fault fails here with the error's own text, before the fault
            // is dereferenced.
            ASSERT_TRUE(c.fault) << error.what();
            EXPECT_EQ(error.fault(), *c.fault);
            EXPECT_THAT(error.what(), ::testing::HasSubstr(c.said));
            EXPECT_THAT(error.what(), ::testing::HasSubstr(path.string()));
            EXPECT_TRUE(testing::contentsOf(path) == before);
            // A refused file must stay in its place under its own name, so no file in the folder
            // may be named as damaged.
            std::vector<std::string> names;
            for (auto const& entry : fs::directory_iterator(folder.path()))
                names.push_back(entry.path().filename().string());
            EXPECT_THAT(names, ::testing::Not(::testing::Contains(::testing::HasSubstr("damaged"))));
        }
    }
}

TEST(StoreTest, ARecordOfThisVersionWithoutTheApplicationIdGainsItAndKeepsItsAttempts)
{
    TempFolder folder;
    fs::path const path = folder / "record.sqlite3";
    {
        Store store = Store::open(path, practice::drills());
        store.append(store.beginSession("orbhunt", 1), testing::follow(2, 300));
        // Zero is what SQLite reports for a file that never set an id. The version stays current,
        // so the id must be added even when there is nothing to migrate.
        store.connection().exec("PRAGMA application_id = 0");
    }
    Store const store = Store::open(path, practice::drills());
    EXPECT_EQ(store.connection().integer("PRAGMA application_id"), schema::kApplicationId);
    EXPECT_EQ(attemptsIn(store), std::vector<Attempt>{testing::follow(2, 300)});
}

// The figures of a kind in the sessions before one, worked out from every attempt.
KindFigures countedBefore(Store const& store, shell::AttemptKind kind, std::int64_t sessionId)
{
    sqlite::Statement rows =
        store.connection().prepare("SELECT reaction_ms, success FROM attempts WHERE kind = ?1 AND session_id < ?2");
    rows.bind(1, kind.name).bind(2, sessionId);
    KindFigures figures{.kind = kind};
    std::vector<int> reactions;
    while (rows.step()) {
        ++figures.attempts;
        figures.successes += static_cast<int>(rows.integer(1));
        // An attempt without a reaction time counts among the attempts and successes but not in
        // the median. Reading the null as a number would pull the median down.
        if (!rows.isNull(0))
            reactions.push_back(rows.int32(0));
    }
    figures.medianReactionMs = medianOf(reactions);
    return figures;
}

TEST(StoreTest, TheSummariesAgreeWithTheAttemptsThroughWritingMigratingAndClearing)
{
    TempFolder folder;
    fs::path const path = folder / "record.sqlite3";
    Store store = Store::open(path, practice::drills());
    std::vector<Session> sessions;
    // The six sessions alternate between two programs and hold 7 to 12 attempts, 57 in all, so
    // each boundary between sessions gives different figures.
    for (int s = 0; s < 6; ++s) {
        sessions.push_back(store.beginSession(s % 2 ? "orbhunt" : "vorlash", s));
        for (int i = 0; i < 7 + s; ++i) {
            // Equal reaction times repeat, and some attempts have none.
            Attempt attempt = testing::follow(i, 300 + (i * 37 + s * 11) % 90, (i + s) % 3 != 0);
            if (i % 5 == 4)
                attempt.reactionMs.reset();
            store.append(sessions.back(), attempt);
        }
    }
    // Captures the store by reference, so after the store is replaced below the same lambda checks
    // the new one. For the first session there is nothing before it, and both sides must agree on
    // zero attempts and no median.
    auto agree = [&](char const* when) {
        SCOPED_TRACE(when);
        for (Session const& session : sessions) {
            KindFigures const figures = store.figuresBefore(catchdrill::kFollow, session.id);
            KindFigures const counted = countedBefore(store, catchdrill::kFollow, session.id);
            EXPECT_EQ(figures.attempts, counted.attempts) << session.id;
            EXPECT_EQ(figures.successes, counted.successes) << session.id;
            EXPECT_EQ(figures.medianReactionMs, counted.medianReactionMs) << session.id;
        }
        EXPECT_EQ(store.count(), store.connection().integer("SELECT count(*) FROM attempts"));
        EXPECT_EQ(store.count("orbhunt"),
            store.connection().integer("SELECT count(*) FROM attempts a JOIN sessions s "
                                       "ON s.id = a.session_id WHERE s.program = 'orbhunt'"));
    };
    agree("written");
    // Goes past the Store's methods straight to the table, so the summaries can stay right only
    // through the triggers on attempts. Adding 1 to a missing reaction time leaves it missing, and
    // id 36 is first changed and then deleted.
    store.connection().exec("UPDATE attempts SET success = 1 - success, reaction_ms = reaction_ms + 1 WHERE id % 4 = 0;"
                            "DELETE FROM attempts WHERE id % 9 = 0");
    agree("changed and deleted");
    // A migration rebuilds the summaries from the attempts.
    store.connection().exec("DELETE FROM session_kinds; DELETE FROM reaction_counts; PRAGMA user_version = 2; "
                            "DROP TRIGGER attempts_counted; DROP TRIGGER attempts_uncounted; "
                            "DROP TRIGGER attempts_recounted; DROP TABLE session_kinds; DROP TABLE reaction_counts");
    // The right side is opened, and so migrated, before it replaces the old store. With the
    // summary tables dropped and the version set to 2, the figures checked next must come from the
    // rebuilding.
    store = Store::open(path, practice::drills());
    agree("migrated");
    store.clear();
    EXPECT_EQ(store.connection().integer("SELECT count(*) FROM session_kinds"), 0);
    EXPECT_EQ(store.connection().integer("SELECT count(*) FROM reaction_counts"), 0);
}

TEST(StoreTest, MedianOfCountedValues)
{
    struct Case {
        std::vector<ValueCount> counts;
        std::optional<double> median;
    };
    for (Case const& c : std::vector<Case>{{{}, std::nullopt}, {{{5, 1}}, 5.0}, {{{1, 1}, {5, 1}, {9, 1}}, 5.0},
             {{{1, 2}, {3, 2}}, 2.0}, {{{100, 1}, {700, 2}, {900, 1}}, 700.0}, {{{1, 3}, {2, 1}}, 1.0}}) {
        // Writes the counts out as single values, so {1, 2}, {3, 2} becomes 1, 1, 3, 3 with the
        // median 2. The plain medianOf then has to agree with the counted one, which checks the
        // expected number too.
        std::vector<int> values;
        for (ValueCount const& each : c.counts)
            values.insert(values.end(), static_cast<std::size_t>(each.count), each.value);
        EXPECT_EQ(medianOfCounts(c.counts), c.median) << ::testing::PrintToString(values);
        EXPECT_EQ(medianOf(values), c.median);
    }
}

} // namespace
} // namespace record
