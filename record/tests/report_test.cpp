#include "beater_description.h"
#include "catch_description.h"
#include "chaser_description.h"
#include "keeper_description.h"
#include "report.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

namespace record {
namespace {

using shell::Attempt;
using std::chrono::days;
using std::chrono::sys_days;
using namespace std::chrono_literals;

constexpr Day kDay1 = 2026y / 3 / 11;
constexpr Day kDay2 = 2026y / 3 / 12;

std::int64_t at(Day day, int hour, int minute = 0)
{
    return startOfLocalDay(day) + (hour * 3600 + minute * 60) * std::int64_t{1000};
}

Attempt caught(std::int64_t wallMs, int streak, bool wasCaught = true)
{
    return {.kind = catchdrill::kCatch,
        .outcome = wasCaught ? catchdrill::outcomes::kCaught : catchdrill::outcomes::kNoCatch,
        .streak = streak,
        .wallMs = wallMs};
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Session const old = store.beginSession("orbhunt", at(2025y / 10 / 1, 18));
        store.append(old, testing::follow(at(2025y / 10 / 1, 18, 1), 100));

        Session const day1 = store.beginSession("orbhunt", at(kDay1, 20));
        for (int reaction : {500, 700, 600})
            store.append(day1, testing::follow(at(kDay1, 20, 1), reaction));
        store.append(day1, caught(at(kDay1, 20, 2), 5));
        store.append(day1, caught(at(kDay1, 20, 3), 9, false));
        // The last millisecond of the day still counts for it.
        store.append(day1, testing::follow(startOfLocalDay(kDay2) - 1, 900, false));

        Session const other = store.beginSession("vorlash", at(kDay2, 9));
        store.append(
            other, {.kind = beaterdrill::kHit, .outcome = beaterdrill::outcomes::kHits, .reactionMs = 50, .wallMs = 0});

        Session const day2 = store.beginSession("orbhunt", at(kDay2, 0));
        store.append(day2, testing::follow(startOfLocalDay(kDay2), 400));
        store.append(day2, testing::follow(at(kDay2, 10), 800));
        store.append(day2, caught(at(kDay2, 10, 1), 4));
    }

    testing::TempFolder folder;
    Store store = Store::open(folder / "record.sqlite3");
    ReportRange const range{.nowMs = at(kDay2, 12), .weeks = 12, .latestAttempts = 3};
};

TEST_F(ReportTest, ChartsTheMedianAndTheSuccessesOfEachLocalDayInTheRange)
{
    DrillReport const report = reportOf(store, catchdrill::description(), range);
    ASSERT_EQ(report.days.size(), 2u);
    EXPECT_EQ(report.days[0].day, kDay1);
    EXPECT_EQ(report.days[0].attempts, 4);
    EXPECT_EQ(report.days[0].successes, 3);
    EXPECT_EQ(report.days[0].medianReactionMs, 650.0);
    EXPECT_EQ(report.days[1].day, kDay2);
    EXPECT_EQ(report.days[1].attempts, 2);
    EXPECT_EQ(report.days[1].medianReactionMs, 600.0);
    EXPECT_EQ(report.attempts, 10);
    EXPECT_EQ(rangeStart(range.nowMs, 1), startOfLocalDay(sys_days(kDay2) - days(6)));
}

TEST_F(ReportTest, KeepsTheBestOfAllTimeOverSuccessesOnly)
{
    DrillReport const report = reportOf(store, catchdrill::description(), range);
    ASSERT_EQ(report.bests.size(), 2u);
    EXPECT_EQ(report.bests[0].kind.label, "Fastest follow");
    ASSERT_TRUE(report.bests[0].value);
    EXPECT_EQ(report.bests[0].value->value, 100);
    EXPECT_EQ(report.bests[0].value->wallMs, at(2025y / 10 / 1, 18, 1));
    EXPECT_EQ(report.bests[1].kind.label, "Longest catch streak");
    EXPECT_EQ(report.bests[1].value->value, 5);
}

TEST_F(ReportTest, SetsTheLatestSessionBesideTheUsual)
{
    DrillReport const report = reportOf(store, catchdrill::description(), range);
    ASSERT_TRUE(report.latestSession);
    EXPECT_EQ(report.latestSession->startedMs, at(kDay2, 0));
    EXPECT_EQ(report.earlierSessions, 2);
    ASSERT_EQ(report.sessions.size(), 2u);
    KindComparison const& follows = report.sessions[0];
    EXPECT_EQ(follows.kind, catchdrill::kFollow);
    EXPECT_EQ(follows.latest.attempts, 2);
    EXPECT_EQ(follows.latest.successes, 2);
    EXPECT_EQ(follows.latest.medianReactionMs, 600.0);
    EXPECT_EQ(follows.usual.attempts, 5);
    EXPECT_EQ(follows.usual.successes, 4);
    EXPECT_EQ(follows.usual.medianReactionMs, 600.0);
    EXPECT_EQ(follows.usualAttemptsPerSession, 2.5);
    KindComparison const& catches = report.sessions[1];
    EXPECT_EQ(catches.latest.attempts, 1);
    EXPECT_EQ(catches.latest.medianReactionMs, std::nullopt);
    // The old session made no catch: it counts as a session of none.
    EXPECT_EQ(catches.usualAttemptsPerSession, 1.0);
}

TEST_F(ReportTest, ListsTheNewestAttemptsOfTheDrillFirst)
{
    DrillReport const report = reportOf(store, catchdrill::description(), range);
    ASSERT_EQ(report.latest.size(), 3u);
    EXPECT_EQ(report.latest[0].attempt, caught(at(kDay2, 10, 1), 4));
    EXPECT_EQ(report.latest[2].attempt, testing::follow(startOfLocalDay(kDay2), 400));
}

TEST(ReportBestsTest, AKeepersBlockCountsOnlyWhenItNamedTheGoal)
{
    testing::TempFolder folder;
    Store store = Store::open(folder / "record.sqlite3");
    Session const session = store.beginSession("wardhold", 1);
    struct Save {
        shell::Outcome outcome;
        int ready;
        int block;
        bool named;
    };
    for (Save save :
        {Save{keeperdrill::outcomes::kBlocked, 800, 650, true}, Save{keeperdrill::outcomes::kBlocked, 700, 500, false},
            Save{keeperdrill::outcomes::kNotReady, 300, 200, true}})
        store.append(session,
            {.kind = keeperdrill::kSave,
                .outcome = save.outcome,
                .reactionMs = save.ready,
                .secondMs = save.block,
                .namedGoal = save.named,
                .wallMs = 5});
    DrillReport const report = reportOf(store, keeperdrill::description(), {.nowMs = 5});
    ASSERT_EQ(report.bests.size(), 2u);
    EXPECT_EQ(report.bests[0].value->value, 700);
    EXPECT_EQ(report.bests[1].value->value, 650);
    EXPECT_FALSE(reportOf(store, chaserdrill::description(), {.nowMs = 5}).bests[0].value);
}

} // namespace
} // namespace record
