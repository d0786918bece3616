// The pace as a table of cases, each trainee's attempts at the drill's delays in and a
// delay out; and "auto", which steps one option after every ten attempts and never
// goes past the drill's options.

#include "auto_pace.h"
#include "beater_description.h"
#include "catch_description.h"
#include "pacer.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

using shell::Attempt;

struct AtDelay {
    int periodMs;
    int attempts;
    int successes;
};

// Attempts of the coached kind of `drill`, successes first at each delay.
std::vector<Attempt> attemptsAt(shell::DrillDescription const& drill, std::vector<AtDelay> const& delays)
{
    shell::KindDescription const& kind = *drill.kindOf(drill.weakSpots.kind);
    std::vector<Attempt> attempts;
    for (AtDelay const& at : delays)
        for (int i = 0; i < at.attempts; ++i)
            attempts.push_back({.kind = kind.kind,
                .outcome = i < at.successes ? kind.successes.front() : kind.outcomes.back(),
                .periodMs = at.periodMs});
    return attempts;
}

struct PaceCase {
    char const* name;
    shell::DrillDescription const& drill;
    std::vector<AtDelay> delays;
    // 0 for no pace.
    int paceMs;
    bool kept;
};

class PaceOf : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceOf, IsTheShortestDelayKeptAtNineInTenOrTheOneAfterTheLongestPlayed)
{
    PaceCase const& c = GetParam();
    coach::Pace const pace = coach::paceOf(c.drill, attemptsAt(c.drill, c.delays));
    EXPECT_EQ(pace.delay ? pace.delay->periodMs : 0, c.paceMs);
    EXPECT_EQ(pace.kept, c.kept);
}

shell::DrillDescription const& orbhunt = catchdrill::description();
// vorlash states "1 sec" last among its options.
shell::DrillDescription const& vorlash = beaterdrill::description();

INSTANTIATE_TEST_SUITE_P(Cases, PaceOf,
    ::testing::Values(PaceCase{"NothingPlayed", orbhunt, {}, 0, false},
        PaceCase{"TooFewAtEveryDelay", orbhunt, {{1000, 9, 9}, {2000, 9, 9}}, 0, false},
        PaceCase{"NineInTenIsKept", orbhunt, {{2000, 10, 9}}, 2000, true},
        PaceCase{"EightInTenIsNot", orbhunt, {{2000, 10, 8}}, 2500, false},
        PaceCase{"NinetyPercentExactly", orbhunt, {{1500, 20, 18}, {2000, 20, 20}}, 1500, true},
        PaceCase{"JustUnderNinety", orbhunt, {{1500, 20, 17}, {2000, 20, 20}}, 2000, true},
        PaceCase{"TheShortestKept", orbhunt, {{1000, 10, 10}, {1500, 10, 5}, {2000, 10, 10}}, 1000, true},
        PaceCase{"TooFewAtTheShorterDoesNotCount", orbhunt, {{500, 9, 9}, {1500, 30, 29}}, 1500, true},
        PaceCase{"NoneKeptGoesPastTheLongestPlayed", orbhunt, {{1000, 10, 5}, {1500, 10, 8}}, 2000, false},
        PaceCase{"NoneKeptAtTheLongestOptionStaysThere", orbhunt, {{2500, 10, 2}}, 2500, false},
        PaceCase{"DelaysThatAreNoOptionAreLeftOut", orbhunt, {{750, 50, 50}, {2000, 10, 6}}, 2500, false},
        PaceCase{"OptionsGoByPeriodNotByTheirPlace", vorlash, {{1000, 10, 7}}, 2500, false},
        PaceCase{"TheQuickestOptionStatedLast", vorlash, {{1000, 10, 10}, {2500, 10, 10}}, 1000, true}),
    [](::testing::TestParamInfo<PaceCase> const& each) { return std::string(each.param.name); });

struct StepCase {
    char const* name;
    std::vector<AtDelay> delays;
    int currentMs;
    int nextMs;
};

class StepToward : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepToward, GoesOneOptionAtATimeAndNeverPastTheOptions)
{
    StepCase const& c = GetParam();
    coach::Pace const pace = coach::paceOf(orbhunt, attemptsAt(orbhunt, c.delays));
    EXPECT_EQ(coach::stepToward(orbhunt, pace, c.currentMs), c.nextMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepToward,
    ::testing::Values(StepCase{"NoPaceYetStays", {{1000, 5, 5}}, 2000, 2000},
        StepCase{"OneLongerTowardAPaceFarAway", {{500, 10, 3}}, 500, 1000},
        StepCase{"OneShorterTowardAPaceFarAway", {{500, 10, 10}, {2500, 10, 10}}, 2500, 2000},
        StepCase{"AtThePaceTriesTheQuickerItDoesNotKnow", {{2000, 10, 10}}, 2000, 1500},
        StepCase{"AtThePaceStaysWhenTheQuickerWasNotKept", {{1500, 10, 6}, {2000, 10, 10}}, 2000, 2000},
        StepCase{"NeverPastTheQuickest", {{500, 10, 10}}, 500, 500},
        StepCase{"NeverPastTheLongest", {{2500, 10, 0}}, 2500, 2500},
        StepCase{"FromNoOptionToThePaceAtOnce", {{1000, 10, 10}}, 0, 1000}),
    [](::testing::TestParamInfo<StepCase> const& each) { return std::string(each.param.name); });

// A trainee who keeps up at 1.5 s and more, and misses every move at a shorter delay.
Attempt playedAt(int periodMs)
{
    return {.kind = catchdrill::kFollow,
        .outcome = periodMs >= 1500 ? catchdrill::outcomes::kFollowed : catchdrill::outcomes::kMissed,
        .periodMs = periodMs};
}

TEST(Pacer, StepsEveryTenAttemptsUntilItFindsAPaceTheTraineeKeeps)
{
    coach::Pacer pacer(orbhunt, {});
    int period = pacer.begin(2500);
    EXPECT_EQ(period, 2500);
    std::vector<int> periods;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        int const next = pacer.after(playedAt(period), period);
        // Nothing between the tens, and a catch counts for nothing.
        if (attempt % 10 != 0) {
            EXPECT_EQ(next, period) << attempt;
        }
        EXPECT_EQ(pacer.after({.kind = catchdrill::kCatch, .outcome = catchdrill::outcomes::kNoCatch}, next), next);
        if (attempt % 10 == 0)
            periods.push_back(next);
        period = next;
    }
    // Down while kept, one too far, back, and there it stays.
    EXPECT_THAT(periods, ::testing::ElementsAre(2000, 1500, 1000, 1500, 1500, 1500, 1500, 1500, 1500, 1500));
}

TEST(Pacer, BeginsAtThePaceOfTheRecordAndGoesNoFurtherThanTheOptions)
{
    coach::Pacer record(orbhunt, attemptsAt(orbhunt, {{1000, 10, 5}, {1500, 20, 19}}));
    EXPECT_EQ(record.begin(2500), 1500);

    // One who always succeeds ends at the quickest, one who never does at the longest.
    for (bool const succeeds : {true, false}) {
        coach::Pacer pacer(orbhunt, {});
        int period = pacer.begin(2000);
        for (int attempt = 0; attempt < 200; ++attempt)
            period =
                pacer.after({.kind = catchdrill::kFollow,
                                .outcome = succeeds ? catchdrill::outcomes::kFollowed : catchdrill::outcomes::kMissed,
                                .periodMs = period},
                    period);
        EXPECT_EQ(period, succeeds ? 500 : 2500);
    }
}

// A window's pace, its trainee's record read on another thread as a host reads it.
TEST(AutoPace, FollowsEachTraineeFromTheirOwnRecordOnceItArrives)
{
    std::vector<std::pair<std::string, coach::AutoPace::Done>> asked;
    coach::AutoPace pace(orbhunt,
        [&asked](std::string const& trainee, coach::AutoPace::Done done) { asked.emplace_back(trainee, done); });
    std::vector<int> told;
    pace.onPace = [&told](int periodMs) { told.push_back(periodMs); };

    EXPECT_EQ(pace.begin("Kai", 2000), 2000);
    ASSERT_EQ(asked.size(), 1u);
    // Follows made while the record is read count once it is: the tenth steps.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pace.after({.kind = catchdrill::kFollow,
                                 .outcome = catchdrill::outcomes::kFollowed,
                                 .periodMs = 1500,
                                 .nickname = "KAI"},
                      1500),
            1500);
    asked[0].second(attemptsAt(orbhunt, {{1500, 1, 1}}));
    EXPECT_THAT(told, ::testing::ElementsAre(1500));
    EXPECT_EQ(pace.after({.kind = catchdrill::kFollow,
                             .outcome = catchdrill::outcomes::kFollowed,
                             .periodMs = 1500,
                             .nickname = "Kai"},
                  1500),
        1000);

    // Another trainee takes the turn: their own record, and a read of Kai's that comes
    // late is dropped.
    EXPECT_EQ(pace.after({.kind = catchdrill::kFollow,
                             .outcome = catchdrill::outcomes::kMissed,
                             .periodMs = 1000,
                             .nickname = "Mira"},
                  1000),
        1000);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].first, "Mira");
    asked[0].second(attemptsAt(orbhunt, {{500, 50, 50}}));
    asked[1].second(attemptsAt(orbhunt, {{2000, 30, 30}}));
    EXPECT_THAT(told, ::testing::ElementsAre(1500, 2000));
}

} // namespace
