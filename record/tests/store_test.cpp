#include "beater_description.h"
#include "catch_description.h"
#include "chaser_description.h"
#include "keeper_description.h"
#include "schema.h"
#include "store.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

namespace record {
namespace {

using shell::Attempt;
using testing::TempFolder;

// Every kind and outcome, every optional field both set and not, and texts that
// need care: quotes, commas, line breaks, characters beyond ASCII.
std::vector<Attempt> everyField()
{
    return {
        {.kind = catchdrill::kFollow,
            .outcome = catchdrill::outcomes::kFollowed,
            .reactionMs = 730,
            .move = "::loop the loop::",
            .wallMs = 1'766'400'000'123,
            .periodMs = 500,
            .timeOption = false,
            .nickname = "Zoë"},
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

std::vector<Attempt> attemptsIn(Store const& store)
{
    std::vector<Attempt> attempts;
    store.forEach(std::nullopt, [&](StoredAttempt const& stored) { attempts.push_back(stored.attempt); });
    return attempts;
}

TEST(StoreTest, KeepsEveryFieldOfEveryAttemptAcrossReopening)
{
    TempFolder folder;
    Session session;
    {
        Store store = Store::open(folder / "record.sqlite3");
        session = store.beginSession("orbhunt", 1'766'399'999'000);
        for (Attempt const& attempt : everyField())
            store.append(session, attempt);
    }
    Store const store = Store::open(folder / "record.sqlite3");
    EXPECT_EQ(attemptsIn(store), everyField());
    std::vector<StoredAttempt> const latest = store.latest(std::nullopt, 2);
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0].attempt, everyField().back());
    EXPECT_EQ(latest[0].session, session);
    EXPECT_GT(latest[0].id, latest[1].id);
    EXPECT_EQ(store.connection().integer("PRAGMA user_version"), schema::kCurrentVersion);
}

TEST(StoreTest, UsesWalAndMakesTheFoldersItNeeds)
{
    TempFolder folder;
    Store store = Store::open(folder / "a" / "b" / "record.sqlite3");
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
        sqlite::Connection first(path);
        schema::createFirstSchema(first);
        first.exec("INSERT INTO sessions (id, program, started_ms) VALUES (1, 'orbhunt', 1000), (2, 'wardhold', 5000);"
                   "INSERT INTO attempts (session_id, kind, outcome, reaction_ms, move, wall_ms, period_ms, "
                   "time_option, nickname) VALUES (1, 'follow', 'followed', 640, '::up::', 2000, 2000, 0, 'Ann'),"
                   "(1, 'follow', 'missed', 300, '::down::', 3000, 2000, 1, 'Ann');"
                   "INSERT INTO attempts (session_id, kind, outcome, wall_ms, period_ms, time_option, nickname) "
                   "VALUES (2, 'save', 'pass', 6000, 3000, 0, 'Ann')");
    }
    Store const store = Store::open(path);
    EXPECT_EQ(store.connection().integer("PRAGMA user_version"), schema::kCurrentVersion);
    std::vector<Attempt> const attempts = attemptsIn(store);
    ASSERT_EQ(attempts.size(), 3u);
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
}

TEST(StoreTest, LeavesAFileOfANewerVersionAsItIs)
{
    TempFolder folder;
    auto const path = folder / "record.sqlite3";
    {
        sqlite::Connection newer(path);
        newer.exec("CREATE TABLE future (x); PRAGMA user_version = 99");
    }
    std::string const before = testing::contentsOf(path);
    try {
        Store::open(path);
        FAIL() << "opened a record of a newer version";
    } catch (StoreError const& error) {
        EXPECT_EQ(error.fault(), Fault::Newer);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("newer version"));
    }
    EXPECT_TRUE(testing::contentsOf(path) == before);
}

TEST(StoreTest, ClearingForgetsEverythingAndARunningSessionGoesOn)
{
    TempFolder folder;
    Store store = Store::open(folder / "record.sqlite3");
    Session const running = store.beginSession("orbhunt", 10);
    store.append(running, testing::follow(100, 500));
    store.clear();
    EXPECT_EQ(store.count(), 0);
    EXPECT_FALSE(store.latestSession("orbhunt"));

    // A program that was recording while the player cleared goes on in its session,
    // and a session begun after the clearing never takes its number.
    Session const later = store.beginSession("orbhunt", 20);
    EXPECT_GT(later.id, running.id);
    store.append(running, testing::follow(200, 600));
    std::vector<StoredAttempt> const latest = store.latest("orbhunt", 10);
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest[0].session, running);
}

TEST(StoreTest, MedianOfAnOddAndAnEvenNumberOfValues)
{
    struct Case {
        std::vector<int> values;
        std::optional<double> median;
    };
    for (Case c : std::vector<Case>{
             {{}, std::nullopt}, {{5}, 5.0}, {{9, 1, 5}, 5.0}, {{4, 1, 3, 2}, 2.5}, {{700, 700, 100, 900}, 700.0}}) {
        std::vector<int> values = c.values;
        EXPECT_EQ(medianOf(values), c.median) << ::testing::PrintToString(c.values);
    }
}

} // namespace
} // namespace record
