/*
 * Checks the figures a report draws from a record against numbers worked out by hand. Each fixture
 * opens an empty record, writes sessions of several drills into it in SetUp, and the tests ask
 * reportOf or choicesOf for one drill's view. The suites are parameterised by where the record is
 * kept, so the same data and expectations hold for an SQLite file and for PostgreSQL, and a test
 * is skipped where that storage is unavailable. The expected values depend on the whole fixture,
 * so an attempt added in SetUp shifts counts, medians and usual figures in several tests at once.
 */
#include "beater_description.h"
#include "catch_description.h"
#include "chaser_description.h"
#include "drill_list.h"
#include "keeper_description.h"
#include "report.h"
#include "tests/backends.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

namespace record {
namespace {

using shell::Attempt;
using std::chrono::days;
using std::chrono::sys_days;
using namespace std::chrono_literals;

// Two neighbouring days, so that attempts can be placed on either side of one midnight.
constexpr Day kDay1 = 2026y / 3 / 11;
constexpr Day kDay2 = 2026y / 3 / 12;

// Adds elapsed time to local midnight. It matches the clock on the wall as long as the clocks do
// not change between midnight and that hour.
std::int64_t at(Day day, int hour, int minute = 0)
{
    return startOfLocalDay(day) + (hour * 3600 + minute * 60) * std::int64_t{1000};
}

// A catch has a streak but no reaction time, so it can have no median. A missed one still carries
// its streak, which lets a test check that failures set no best.
Attempt caught(std::int64_t wallMs, int streak, bool wasCaught = true)
{
    return {.kind = catchdrill::kCatch,
        .outcome = wasCaught ? catchdrill::outcomes::kCaught : catchdrill::outcomes::kNoCatch,
        .streak = streak,
        .wallMs = wallMs};
}

class ReportTest : public ::testing::TestWithParam<testing::Kept> {
protected:
    void SetUp() override
    {
        // A skip inside SetUp also keeps the test body from running, so no test meets a store that
        // was never opened.
        if (std::string const why = kept.unavailable(); !why.empty())
            GTEST_SKIP() << why;
        store = kept.open();
        // Lies months before the twelve weeks of the range. It is absent from the charted days but
        // still counts for the all-time bests, the total and the usual.
        Session const old = store->beginSession("orbhunt", at(2025y / 10 / 1, 18));
        store->append(old, testing::follow(at(2025y / 10 / 1, 18, 1), 100));

        Session const day1 = store->beginSession("orbhunt", at(kDay1, 20));
        // Out of order on purpose of the figures: a median read without sorting would be wrong
        // here.
        for (int reaction : {500, 700, 600})
            store->append(day1, testing::follow(at(kDay1, 20, 1), reaction));
        store->append(day1, caught(at(kDay1, 20, 2), 5));
        // The longest streak in the record, but not caught, so the best has to stay at 5.
        store->append(day1, caught(at(kDay1, 20, 3), 9, false));
        // The last millisecond of the day still counts for it.
        store->append(day1, testing::follow(startOfLocalDay(kDay2) - 1, 900, false));

        Session const other = store->beginSession("vorlash", at(kDay2, 9));
        // Faster than every follow, but of another drill. It would show as a best of 50 if drills
        // were mixed.
        store->append(
            other, {.kind = beaterdrill::kHit, .outcome = beaterdrill::outcomes::kHits, .reactionMs = 50, .wallMs = 0});

        Session const day2 = store->beginSession("orbhunt", at(kDay2, 0));
        // The first millisecond of the second day, right after the failed follow that closes the
        // first. The two must fall on different days.
        store->append(day2, testing::follow(startOfLocalDay(kDay2), 400));
        store->append(day2, testing::follow(at(kDay2, 10), 800));
        store->append(day2, caught(at(kDay2, 10, 1), 4));
    }

    // Declared before store, so it is destroyed after it: the backend closes before the place that
    // keeps its data goes away.
    testing::KeptRecord const kept{GetParam()};
    std::unique_ptr<Backend> store;
    ReportRange const range{.nowMs = at(kDay2, 12), .weeks = 12, .latestAttempts = 3};
};

TEST_P(ReportTest, ChartsTheMedianAndTheSuccessesOfEachLocalDayInTheRange)
{
    DrillReport const report = reportOf(*store, catchdrill::description(), range);
    ASSERT_EQ(report.days.size(), 2u);
    EXPECT_EQ(report.days[0].day, kDay1);
    // Only follows are charted, so the two catches of that day are not among the 4. The failed
    // follow is, in the count and in the median: 500, 600, 700 and 900 give (600 + 700) / 2 = 650.
    EXPECT_EQ(report.days[0].attempts, 4);
    EXPECT_EQ(report.days[0].successes, 3);
    EXPECT_EQ(report.days[0].medianReactionMs, 650.0);
    EXPECT_EQ(report.days[1].day, kDay2);
    EXPECT_EQ(report.days[1].attempts, 2);
    EXPECT_EQ(report.days[1].medianReactionMs, 600.0);
    // Counts both kinds over all time: 1 from the old session, 6 from the first day and 3 from the
    // second. The vorlash hit is not included.
    EXPECT_EQ(report.attempts, 10);
    // One week means today and the six days before it, beginning at local midnight and not at the
    // hour of nowMs.
    EXPECT_EQ(rangeStart(range.nowMs, 1), startOfLocalDay(sys_days(kDay2) - days(6)));
}

TEST_P(ReportTest, KeepsTheBestOfAllTimeOverSuccessesOnly)
{
    DrillReport const report = reportOf(*store, catchdrill::description(), range);
    ASSERT_EQ(report.bests.size(), 2u);
    EXPECT_EQ(report.bests[0].kind.label, "Fastest follow");
    ASSERT_TRUE(report.bests[0].value);
    // Comes from the old session, so the bests are not bound by the weeks of the range.
    EXPECT_EQ(report.bests[0].value->value, 100);
    EXPECT_EQ(report.bests[0].value->wallMs, at(2025y / 10 / 1, 18, 1));
    EXPECT_EQ(report.bests[1].kind.label, "Longest catch streak");
    EXPECT_EQ(report.bests[1].value->value, 5);
}

TEST_P(ReportTest, SetsTheLatestSessionBesideTheUsual)
{
    DrillReport const report = reportOf(*store, catchdrill::description(), range);
    ASSERT_TRUE(report.latestSession);
    EXPECT_EQ(report.latestSession->startedMs, at(kDay2, 0));
    EXPECT_EQ(report.earlierSessions, 2);
    ASSERT_EQ(report.sessions.size(), 2u);
    KindComparison const& follows = report.sessions[0];
    EXPECT_EQ(follows.kind, catchdrill::kFollow);
    EXPECT_EQ(follows.latest.attempts, 2);
    EXPECT_EQ(follows.latest.successes, 2);
    EXPECT_EQ(follows.latest.medianReactionMs, 600.0);
    // The two earlier sessions taken together: 100, 500, 600, 700 and 900, with one failure. The
    // middle value is 600, and 5 follows over 2 sessions make 2.5 each.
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

TEST_P(ReportTest, ListsTheNewestAttemptsOfTheDrillFirst)
{
    DrillReport const report = reportOf(*store, catchdrill::description(), range);
    ASSERT_EQ(report.latest.size(), 3u);
    EXPECT_EQ(report.latest[0].attempt, caught(at(kDay2, 10, 1), 4));
    // The limit of three ends at the second day's midnight follow; the next older one would be the
    // failed follow a millisecond before it.
    EXPECT_EQ(report.latest[2].attempt, testing::follow(startOfLocalDay(kDay2), 400));
}

class ReportBestsTest : public ::testing::TestWithParam<testing::Kept> {};

TEST_P(ReportBestsTest, AKeepersBlockCountsOnlyWhenItNamedTheGoal)
{
    testing::KeptRecord const kept{GetParam()};
    if (std::string const why = kept.unavailable(); !why.empty())
        GTEST_SKIP() << why;
    std::unique_ptr<Backend> const store = kept.open();
    Session const session = store->beginSession("wardhold", 1);
    struct Save {
        shell::Outcome outcome;
        int ready;
        int block;
        bool named;
    };
    // The second save has the faster block but did not name the goal, and the third is fastest in
    // both times but failed. Each would take a best if its rule were not applied.
    for (Save save :
        {Save{keeperdrill::outcomes::kBlocked, 800, 650, true}, Save{keeperdrill::outcomes::kBlocked, 700, 500, false},
            Save{keeperdrill::outcomes::kNotReady, 300, 200, true}})
        store->append(session,
            {.kind = keeperdrill::kSave,
                .outcome = save.outcome,
                .reactionMs = save.ready,
                .secondMs = save.block,
                .namedGoal = save.named,
                .wallMs = 5});
    DrillReport const report = reportOf(*store, keeperdrill::description(), {.nowMs = 5});
    ASSERT_EQ(report.bests.size(), 2u);
    // 700 belongs to the save that named no goal: naming matters for the block alone, where 500 is
    // passed over and 650 stands.
    EXPECT_EQ(report.bests[0].value->value, 700);
    EXPECT_EQ(report.bests[1].value->value, 650);
    // A drill without attempts still lists its bests, only without a value.
    EXPECT_FALSE(reportOf(*store, chaserdrill::description(), {.nowMs = 5}).bests[0].value);
}

// A host's record: orbhunt played in two channels of one network by two trainees,
// one of them recorded once in another case, and other drills elsewhere.
class ChoiceTest : public ::testing::TestWithParam<testing::Kept> {
protected:
    // Takes the attempt by value and returns the changed copy, so calls can be nested directly
    // inside the lists that play is given.
    static Attempt by(Attempt attempt, std::string nickname, Place const& place)
    {
        attempt.nickname = std::move(nickname);
        attempt.network = place.network;
        attempt.channel = place.channel;
        return attempt;
    }

    void SetUp() override
    {
        if (std::string const why = kept.unavailable(); !why.empty())
            GTEST_SKIP() << why;
        store = kept.open();
        // Writes one session with all its attempts in a single call. The sessions below are played
        // in order of time, so a later one also gets later ids.
        auto play = [&](std::string_view program, std::int64_t startedMs, std::vector<Attempt> const& attempts) {
            store->appendAll(store->beginSession(program, startedMs), attempts);
        };
        using testing::follow;
        play("orbhunt", at(kDay1, 18),
            {by(follow(at(kDay1, 18, 1), 500), "Kai", one), by(follow(at(kDay1, 18, 2), 700), "Kai", one),
                by(follow(at(kDay1, 18, 3), 300), "Mira", one), by(caught(at(kDay1, 18, 4), 6), "Mira", one)});
        play("orbhunt", at(kDay1, 20),
            {by(follow(at(kDay1, 20, 1), 400), "Kai", two), by(follow(at(kDay1, 20, 2), 900, false), "Kai", two),
                by(follow(at(kDay1, 20, 3), 450), "KAI", two)});
        play("orbhunt", at(kDay2, 9), {by(follow(at(kDay2, 9, 1), 650), "Mira", one)});
        play("vorlash", at(kDay2, 10),
            {by({.kind = beaterdrill::kHit,
                    .outcome = beaterdrill::outcomes::kHits,
                    .reactionMs = 80,
                    .wallMs = at(kDay2, 10, 1)},
                "Mira", two)});
        play("pellmark", at(kDay2, 11),
            {by({.kind = chaserdrill::kAttack,
                    .outcome = chaserdrill::outcomes::kScores,
                    .reactionMs = 900,
                    .wallMs = at(kDay2, 11, 1)},
                "Odo", elsewhere)});
    }

    testing::KeptRecord const kept{GetParam()};
    std::unique_ptr<Backend> store;
    Place const one{"irc.example.org", "#one"};
    Place const two{"irc.example.org", "#two"};
    // Shares its channel name with the first place but not its network, so a lookup by channel
    // alone would mix up their trainees.
    Place const elsewhere{"127.0.0.1:6667", "#one"};
    ReportRange const range{.nowMs = at(kDay2, 12), .weeks = 12, .latestAttempts = 4};
};

std::string lowered(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Each choice's figures, through the choice's indexes and, as a record of version 4
// read as it is, without them.
TEST_P(ChoiceTest, EachChoiceShowsItsOwnAttemptsSessionsAndBests)
{
    struct Case {
        char const* what;
        Choice choice;
        std::int64_t attempts;
        std::optional<int> fastestFollow;
        std::optional<int> longestStreak;
        // The latest session's start, the sessions before it, and its follows beside
        // the usual: attempts, successes, and attempts per earlier session.
        std::optional<std::int64_t> latestSession;
        int earlierSessions;
        int latestFollows;
        int usualFollows;
        int usualFollowSuccesses;
        std::optional<double> usualFollowsPerSession;
        std::size_t latestShown;
    };
    // In the first case the three orbhunt sessions hold 4, 3 and 1 attempts, 8 in all. The latest
    // has 1 follow, the two earlier ones 3 each with one failure: 6 follows, 5 successes and 3.0
    // per session. For "kai" the spelling KAI counts too, which gives 2 + 3 = 5 attempts.
    Case const cases[] = {
        {"every attempt", {}, 8, 300, 6, at(kDay2, 9), 2, 1, 6, 5, 3.0, 4},
        {"a channel", {one, {}}, 5, 300, 6, at(kDay2, 9), 1, 1, 3, 3, 3.0, 4},
        {"the other channel", {two, {}}, 3, 400, std::nullopt, at(kDay1, 20), 0, 3, 0, 0, std::nullopt, 3},
        {"a trainee in any case, in every channel", {{}, "kai"}, 5, 400, std::nullopt, at(kDay1, 20), 1, 3, 2, 2, 2.0,
            4},
        {"a trainee", {{}, "Mira"}, 3, 300, 6, at(kDay2, 9), 1, 1, 1, 1, 1.0, 3},
        {"a trainee in a channel", {one, "Kai"}, 2, 500, std::nullopt, at(kDay1, 18), 0, 2, 0, 0, std::nullopt, 2},
        {"a trainee where they played another drill only", {two, "Mira"}, 0, std::nullopt, std::nullopt, std::nullopt,
            0, 0, 0, 0, std::nullopt, 0},
    };
    // A file of version 4 read as it is has none of the indexes of a choice.
    auto* const file = dynamic_cast<Store*>(store.get());
    // The indexed round comes first because dropping the indexes cannot be undone within the test.
    for (bool const indexed : {true, false}) {
        if (!indexed && !file)
            break;
        if (!indexed)
            file->connection().exec("DROP INDEX attempts_in_place; DROP INDEX attempts_by_trainee");
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (indexed ? "" : ", without the indexes"));
            DrillReport const report = reportOf(*store, catchdrill::description(), range, c.choice);
            EXPECT_EQ(report.attempts, c.attempts);
            auto valueOf = [](Best const& best) {
                return best.value ? std::optional<int>(best.value->value) : std::nullopt;
            };
            ASSERT_EQ(report.bests.size(), 2u);
            EXPECT_EQ(valueOf(report.bests[0]), c.fastestFollow);
            EXPECT_EQ(valueOf(report.bests[1]), c.longestStreak);
            EXPECT_EQ(
                report.latestSession ? std::optional(report.latestSession->startedMs) : std::nullopt, c.latestSession);
            EXPECT_EQ(report.earlierSessions, c.earlierSessions);
            EXPECT_EQ(report.latest.size(), c.latestShown);
            int dayAttempts = 0;
            for (DayFigures const& day : report.days)
                dayAttempts += day.attempts;
            // A choice that matches nothing has no comparison by kind, so the checks that index
            // into report.sessions must be skipped.
            if (!c.latestSession) {
                EXPECT_TRUE(report.sessions.empty());
                EXPECT_EQ(dayAttempts, 0);
                continue;
            }
            ASSERT_EQ(report.sessions.size(), 2u);
            KindComparison const& follows = report.sessions[0];
            EXPECT_EQ(follows.latest.attempts, c.latestFollows);
            EXPECT_EQ(follows.usual.attempts, c.usualFollows);
            EXPECT_EQ(follows.usual.successes, c.usualFollowSuccesses);
            EXPECT_EQ(follows.usualAttemptsPerSession, c.usualFollowsPerSession);
            // All the sessions of this fixture lie within the twelve weeks, so the charted days
            // have to add up to the latest and the usual follows together, 1 + 6 = 7 in the first
            // case. Catches are not charted.
            EXPECT_EQ(dayAttempts, c.latestFollows + c.usualFollows);
            for (StoredAttempt const& shown : report.latest) {
                EXPECT_TRUE(!c.choice.place ||
                    (shown.attempt.network == c.choice.place->network &&
                        shown.attempt.channel == c.choice.place->channel));
                EXPECT_TRUE(!c.choice.trainee || lowered(shown.attempt.nickname) == lowered(*c.choice.trainee));
            }
            // Strictly falling ids show both that the newest comes first and that no attempt is
            // listed twice.
            for (std::size_t i = 1; i < report.latest.size(); ++i)
                EXPECT_GT(report.latest[i - 1].id, report.latest[i].id);
        }
    }
}

TEST_P(ChoiceTest, OffersThePlacesAndTheTraineesOfTheRecord)
{
    // Ordered by network and then by channel, and gathered from every drill: the first place was
    // used by pellmark alone.
    EXPECT_EQ(store->places(), (std::vector<Place>{elsewhere, one, two}));
    // Kai was also recorded as KAI but is offered once.
    EXPECT_EQ(store->trainees(), (std::vector<std::string>{"Kai", "Mira", "Odo"}));
    EXPECT_EQ(store->trainees(two), (std::vector<std::string>{"Kai", "Mira"}));
    EXPECT_EQ(store->trainees(elsewhere), (std::vector<std::string>{"Odo"}));
    EXPECT_TRUE(store->trainees(Place{"irc.example.org", "#none"}).empty());

    // A choice the record cannot show loses what it does not hold.
    struct Case {
        Choice asked;
        Choice shown;
        std::size_t trainees;
    } const cases[] = {
        {{two, "mira"}, {two, "mira"}, 2},
        {{elsewhere, "Kai"}, {elsewhere, {}}, 1},
        {{Place{"irc.example.org", "#gone"}, "Kai"}, {{}, "Kai"}, 3},
        {{{}, "Nobody"}, {}, 3},
    };
    // A trainee unknown in the chosen place is dropped while the place stays, and a place the
    // record lacks is dropped while the trainee stays. The spelling asked for is kept, so "mira"
    // is not turned into "Mira".
    for (Case const& c : cases) {
        Choices const choices = choicesOf(*store, c.asked);
        EXPECT_EQ(choices.choice, c.shown);
        EXPECT_EQ(choices.trainees.size(), c.trainees);
        // Counts the whole record whatever is chosen, while the list of trainees above shrinks
        // with the place.
        EXPECT_EQ(choices.traineesInRecord, 3);
        EXPECT_EQ(choices.places.size(), 3u);
    }

    // A window's record was played nowhere, by whoever the drill's nickname named.
    testing::KeptRecord const desktopRecord{GetParam()};
    std::unique_ptr<Backend> const desktop = desktopRecord.open();
    EXPECT_TRUE(desktop->places().empty());
    desktop->append(desktop->beginSession("orbhunt", 1), testing::follow(2, 400));
    // An attempt without network or channel still counts as one place, the empty one. That differs
    // from a record without attempts, which offers none.
    EXPECT_EQ(desktop->places(), (std::vector<Place>{Place{}}));
    EXPECT_EQ(desktop->trainees(), (std::vector<std::string>{"NickName"}));
}

// A TEST_P runs only for the values listed in such an instantiation. A further kind of storage has
// to be added to each of the three suites, or some of them would not cover it.
INSTANTIATE_TEST_SUITE_P(
    Backends, ReportTest, ::testing::Values(testing::Kept::InAFile, testing::Kept::InPostgres), testing::nameOf);
INSTANTIATE_TEST_SUITE_P(
    Backends, ReportBestsTest, ::testing::Values(testing::Kept::InAFile, testing::Kept::InPostgres), testing::nameOf);
INSTANTIATE_TEST_SUITE_P(
    Backends, ChoiceTest, ::testing::Values(testing::Kept::InAFile, testing::Kept::InPostgres), testing::nameOf);

} // namespace
} // namespace record
