/*
 * Checks the figures a record keeps ready (day summaries, figures before a session, counts of a
 * place and bests) against the same figures worked out here from the stored attempts. Both tests
 * take one path: fixture() builds attempts, write() stores them in sessions, a case may then
 * change, damage, clear or migrate the record, and expectSummariesAgree() and expectBestsAgree()
 * compare. The expected side reads the attempts back through forEach(), so a case needs no daily
 * figures or bests of its own. The local time zone is state of the whole process, set before a
 * test body and put back after it.
 */
#include "beater_description.h"
#include "catch_description.h"
#include "drill_list.h"
#include "keeper_description.h"
#include "report.h"
#include "schema.h"
#include "store.h"
#include "tests/backends.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace record {
namespace {

namespace fs = std::filesystem;
using shell::Attempt;
using testing::TempFolder;
using namespace std::chrono_literals;

// Central European time, which changes to summer time on 2026-03-29 at 02:00; a
// rule of its own, so that no time zone database is needed.
constexpr char const* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// Every test here runs in kZone, so that a local day is not a day of UTC.
class LocalZone {
public:
    // The old value is copied into a string before setenv(), which may change the text that
    // getenv() points to. tzset() then makes the C library read TZ again; without it local times
    // could still be taken in the old zone.
    LocalZone()
    {
        if (char const* zone = std::getenv("TZ"))
            savedZone_ = zone;
        setenv("TZ", kZone, 1);
        tzset();
    }
    // A variable that was not set before is removed rather than set to an empty text, because an
    // empty TZ is a setting of its own.
    ~LocalZone()
    {
        if (savedZone_)
            setenv("TZ", savedZone_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would put the old zone back at the end of its own life, while the test that needs the
    // zone may still be running.
    LocalZone(LocalZone const&) = delete;
    LocalZone& operator=(LocalZone const&) = delete;

private:
    // Empty when TZ was not set at all, which differs from holding an empty text.
    std::optional<std::string> savedZone_;
};

// The zone is a member of the fixture, so it is set before the test body runs and put back once
// the body and its local objects are done.
class SummaryTest : public ::testing::Test {
    LocalZone zone_;
};

// Holds the zone in the same way for the test that runs once for each back end.
class BackendSummaryTest : public ::testing::TestWithParam<testing::Kept> {
    LocalZone zone_;
};

// An attempt with the id of the session it was stored in, because the figures before a session are
// chosen by session id and not by time.
struct Played {
    std::int64_t sessionId = 0;
    Attempt attempt;
};

// Attempts over a week around the change to summer time, every 37 minutes through
// the night as well, in a window and in three channels on two networks, by trainees
// whose nicknames differ in case only, and by nobody. Reaction times lie close
// around the edges of the summaries' buckets, repeat, and are sometimes missing.
std::vector<Attempt> fixture()
{
    // The first attempt is at 22:00 local time on 26 March, so those with i from 0 to 3 (22:00,
    // 22:37, 23:14 and 23:51) fall on that day and i = 4, at 00:28, opens the next. The last of
    // the loop, i = 359, comes 221 hours and 23 minutes after the first, well past the change of
    // the clocks.
    std::int64_t const start = startOfLocalDay(2026y / 3 / 26) + 22 * 3600'000;
    // The first place has neither network nor channel and stands for the window. The channel #team
    // is on both networks, so a comparison by channel name alone would mix two places.
    Place const places[] = {
        {}, {"irc.a.example:6667", "#team"}, {"irc.a.example:6667", "#two"}, {"irc.b.example:6697", "#team"}};
    char const* const nicknames[] = {"Kai", "kai", "Mira", "", "KAI"};
    std::vector<Attempt> attempts;
    for (int i = 0; i < 360; ++i) {
        Attempt attempt;
        // The times run from 300 to 369, and a multiple of 11 adds 400: i = 2 gives 300 + 58 % 70
        // = 358, and i = 22 gives 300 + 638 % 70 + 400 = 708. An i of 3, 10, 17 and so on has no
        // time, so a median must leave it out while the attempt still counts.
        std::optional<int> const reaction =
            i % 7 == 3 ? std::nullopt : std::optional<int>(300 + (i * 29) % 70 + (i % 11 == 0 ? 400 : 0));
        // Successes and failures come in uneven runs: i = 0 gives 0 and fails, i = 3 gives 1 and
        // succeeds, i = 7 gives 2 + 1 = 3, which leaves 0 and fails.
        bool const success = (i / 3 + i / 7) % 3 != 0;
        // The kind changes with every attempt, the nickname after two and the place after five, so
        // that kinds, trainees and places meet in many combinations.
        switch (i % 4) {
        case 0:
            // The zeros do not last: the reaction time is set on the next line, and the time,
            // place and nickname after the switch.
            attempt = testing::follow(0, 0, success);
            attempt.reactionMs = reaction;
            break;
        case 1:
            // A catch has a streak from 0 to 8 and no reaction time, so its days have attempts to
            // count but nothing to take a median of.
            attempt = {.kind = catchdrill::kCatch,
                .outcome = success ? catchdrill::outcomes::kCaught : catchdrill::outcomes::kNoCatch,
                .streak = i % 9};
            break;
        case 2:
            // Blocks that named the goal and blocks that did not, some times to spare equal.
            attempt = {.kind = keeperdrill::kSave,
                .outcome = success ? keeperdrill::outcomes::kBlocked : keeperdrill::outcomes::kNotReady,
                .reactionMs = reaction,
                .secondMs = 100 + i % 5 * 10,
                .namedGoal = i % 8 != 2};
            break;
        default:
            attempt = {.kind = beaterdrill::kHit,
                .outcome = success ? beaterdrill::outcomes::kHits : beaterdrill::outcomes::kMisses,
                .reactionMs = reaction,
                .secondMs = 200};
            break;
        }
        attempt.wallMs = start + i * std::int64_t{37 * 60'000};
        Place const& place = places[static_cast<std::size_t>(i / 5) % std::size(places)];
        attempt.network = place.network;
        attempt.channel = place.channel;
        attempt.nickname = nicknames[static_cast<std::size_t>(i / 2) % std::size(nicknames)];
        attempts.push_back(std::move(attempt));
    }
    // Two on either side of the first local midnight of 1970.
    for (std::int64_t const wallMs : {-3'600'001, -3'600'000}) {
        // In kZone local midnight is 23:00 UTC, here -3'600'000 ms, so the first of the two
        // belongs to 31 December 1969 and the second to 1 January 1970. Times below zero show
        // whether a day is found by rounding down and not towards zero. Both are older than the
        // attempts above but stand after them, so they are also stored last.
        attempts.push_back(testing::follow(wallMs, 300));
        attempts.back().nickname = "Kai";
    }
    return attempts;
}

// Writes `attempts` into sessions of a dozen attempts each.
void write(Backend& store, std::vector<Attempt> const& attempts)
{
    // The 362 attempts of the fixture make thirty sessions of twelve and a last one of two; its
    // first 180 make fifteen full ones. A session starts at the time of its first attempt, so the
    // last session of the whole fixture has the earliest start.
    for (std::size_t i = 0; i < attempts.size(); i += 12) {
        Session const session = store.beginSession("orbhunt", attempts[i].wallMs);
        for (std::size_t j = i; j < std::min(attempts.size(), i + 12); ++j)
            store.append(session, attempts[j]);
    }
}

bool sameTrainee(std::string const& a, std::string const& b)
{
    // This form of std::equal takes both ends and gives false for texts of different lengths. The
    // casts are needed because tolower() is not defined for a negative char other than EOF.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The attempts that a summary for `kind` and `choice` has to cover, successes and failures alike.
// A choice without a place or without a trainee is not narrowed by it.
std::vector<Played> chosenIn(Backend const& store, shell::AttemptKind kind, Choice const& choice)
{
    std::vector<Played> chosen;
    store.forEach(std::nullopt, [&](StoredAttempt const& stored) {
        Attempt const& attempt = stored.attempt;
        if (attempt.kind != kind || (choice.place && *choice.place != Place{attempt.network, attempt.channel}) ||
            (choice.trainee && !sameTrainee(*choice.trainee, attempt.nickname)))
            return;
        chosen.push_back({stored.session.id, attempt});
    });
    // The stored order is not the order of time, as the two attempts around 1970 are written last.
    // The sort is stable, so attempts of equal time keep the order in which forEach() gave them.
    std::stable_sort(chosen.begin(), chosen.end(),
        [](Played const& a, Played const& b) { return a.attempt.wallMs < b.attempt.wallMs; });
    return chosen;
}

// One line for each day, such as "2026-3-27: 12 5 334" for attempts, successes and median, with
// "-" where there is no median. Comparing text makes a failed check print the days in a readable
// form.
std::string text(std::vector<DayFigures> const& days)
{
    std::string all;
    for (DayFigures const& day : days) {
        all += std::to_string(static_cast<int>(day.day.year())) + "-" +
            std::to_string(static_cast<unsigned>(day.day.month())) + "-" +
            std::to_string(static_cast<unsigned>(day.day.day())) + ": " + std::to_string(day.attempts) + " " +
            std::to_string(day.successes) + " " +
            (day.medianReactionMs ? std::to_string(*day.medianReactionMs) : std::string("-")) + "\n";
    }
    return all;
}

// The figures of each day and of the sessions before each, of every kind and every
// choice the record offers, from the summaries and from the attempts one by one.
void expectSummariesAgree(Backend const& store)
{
    Choices const offered = choicesOf(store, {});
    // The inner braces make one choice with neither place nor trainee, so the whole record is
    // checked first. After it come the places, each with everyone and then with its trainees one
    // by one, and at the end the trainees over all places.
    std::vector<Choice> choices{{}};
    for (Place const& place : offered.places) {
        choices.push_back({place, std::nullopt});
        for (std::string const& trainee : store.trainees(place))
            choices.push_back({place, trainee});
    }
    for (std::string const& trainee : offered.trainees)
        choices.push_back({std::nullopt, trainee});
    for (shell::AttemptKind const kind :
        {catchdrill::kFollow, catchdrill::kCatch, beaterdrill::kHit, keeperdrill::kSave}) {
        for (Choice const& choice : choices) {
            SCOPED_TRACE(std::string(kind.name) + " in " + (choice.place ? choice.place->channel : "every place") +
                " of " + choice.trainee.value_or("everyone"));
            std::vector<Played> const chosen = chosenIn(store, kind, choice);
            // The first bound lies before the whole fixture, the two attempts around 1970
            // included. The second leaves out the evening of 26 March. Both are a local midnight,
            // so neither cuts a day in two.
            for (std::int64_t const since : {startOfLocalDay(1969y / 12 / 1), startOfLocalDay(2026y / 3 / 27)}) {
                // The attempts go in by ascending time, as chosenIn() ordered them, and whether
                // one succeeded is worked out from its outcome rather than taken from the stored
                // row.
                DayFolder folder;
                for (Played const& played : chosen)
                    if (played.attempt.wallMs >= since)
                        folder.add(played.attempt.wallMs, played.attempt.reactionMs,
                            shell::isSuccess(store.drills(), kind, played.attempt.outcome));
                EXPECT_EQ(text(store.days(kind, since, choice)), text(folder.finish()));
            }

            std::vector<std::int64_t> sessions;
            for (Played const& played : chosen)
                sessions.push_back(played.sessionId);
            // chosenIn() orders by time, so ids may be out of order and repeat, and std::unique()
            // drops only equal neighbours. Only sessions that hold a chosen attempt are asked
            // about.
            std::sort(sessions.begin(), sessions.end());
            sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
            for (std::int64_t const session : sessions) {
                // Before means a smaller session id, not an earlier time. For the smallest id the
                // expected counts are zero and the median is that of an empty list, so the case of
                // no earlier session is checked too.
                KindFigures const figures = store.figuresBefore(kind, session, choice);
                std::vector<int> reactions;
                int attempts = 0;
                int successes = 0;
                for (Played const& played : chosen)
                    if (played.sessionId < session) {
                        ++attempts;
                        successes += shell::isSuccess(store.drills(), kind, played.attempt.outcome) ? 1 : 0;
                        if (played.attempt.reactionMs)
                            reactions.push_back(*played.attempt.reactionMs);
                    }
                EXPECT_EQ(figures.attempts, attempts) << "before session " << session;
                EXPECT_EQ(figures.successes, successes) << "before session " << session;
                EXPECT_EQ(figures.medianReactionMs, medianOf(reactions)) << "before session " << session;
            }
        }
    }
}

// Whether `attempt` counts towards `best`, and its value there.
std::optional<int> valueFor(Backend const& store, shell::BestDescription const& best, Attempt const& attempt)
{
    // An unset namedGoal is not equal to true, so it is left out just like false. Of the fixture's
    // blocks, i = 6 named the goal and has 110 as its second time, while i = 10 succeeded as well
    // but named none, so a best with namedGoalOnly passes it over.
    if (attempt.kind != best.kind || !shell::isSuccess(store.drills(), attempt.kind, attempt.outcome) ||
        (best.namedGoalOnly && attempt.namedGoal != true))
        return std::nullopt;
    // A successful attempt may still lack a value in the column asked for. It then gives nothing,
    // exactly like an attempt that does not count.
    switch (best.column) {
    case shell::BestColumn::Second:
        return attempt.secondMs;
    case shell::BestColumn::Streak:
        return attempt.streak;
    case shell::BestColumn::Reaction:
        break;
    }
    return attempt.reactionMs;
}

// The standings of every best the drills declare, in every place, and each trainee's
// best there, from the store and from the attempts one by one: of equal values the
// one set first, by its time and then as it was stored.
void expectBestsAgree(Backend const& store)
{
    std::vector<Place> places = store.places();
    for (Place const& place : places)
        for (shell::DrillDescription const* drill : store.drills())
            for (shell::BestDescription const& best : drill->bests) {
                SCOPED_TRACE(std::string(best.label) + " in " + place.network + place.channel);
                std::vector<StoredAttempt> bests;
                std::optional<StoredAttempt> bestOfAll;
                // Both attempts must have a value, since the optional is read unchecked; the code
                // below lets only such attempts through. The value decides first, in the direction
                // of the best, then the time and last the id, so attempts with different ids are
                // never equal in this order.
                auto const before = [&](StoredAttempt const& a, StoredAttempt const& b) {
                    int const x = *valueFor(store, best, a.attempt);
                    int const y = *valueFor(store, best, b.attempt);
                    if (x != y)
                        return best.highest ? x > y : x < y;
                    return std::tie(a.attempt.wallMs, a.id) < std::tie(b.attempt.wallMs, b.id);
                };
                store.forEach(std::nullopt, [&](StoredAttempt const& stored) {
                    Attempt const& attempt = stored.attempt;
                    if (Place{attempt.network, attempt.channel} != place || !valueFor(store, best, attempt))
                        return;
                    // An attempt by nobody can be the best of its place but has no standing, so
                    // this step has to come before the check for an empty nickname.
                    if (!bestOfAll || before(stored, *bestOfAll))
                        bestOfAll = stored;
                    if (attempt.nickname.empty())
                        return;
                    // Kai, kai and KAI share one entry, which shows the nickname as it was written
                    // in the best of their attempts.
                    auto const same = std::find_if(bests.begin(), bests.end(), [&](StoredAttempt const& each) {
                        return sameTrainee(each.attempt.nickname, attempt.nickname);
                    });
                    if (same == bests.end())
                        bests.push_back(stored);
                    else if (before(stored, *same))
                        *same = stored;
                });
                std::sort(bests.begin(), bests.end(), before);
                std::vector<Standing> expected;
                for (StoredAttempt const& each : bests)
                    expected.push_back(
                        {each.attempt.nickname, *valueFor(store, best, each.attempt), each.attempt.wallMs, each.id});
                // The limit of 100 is far above the number of trainees, so the whole table is
                // compared. A limit of 1 has to give one row, or none where nobody has a value.
                EXPECT_EQ(store.standings(place, best, 100), expected);
                EXPECT_EQ(store.standings(place, best, 1).size(), std::min<std::size_t>(expected.size(), 1));
                for (Standing const& standing : expected) {
                    // A nickname in capitals must lead to the same standing, with the trainee
                    // still spelled as in the best attempt.
                    std::string shouting = standing.trainee;
                    for (char& c : shouting)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    EXPECT_EQ(store.standingOf(place, best, shouting), standing);
                    std::optional<Store::Extreme> const own = store.extreme(
                        best.kind, best.column, best.highest, best.namedGoalOnly, {place, standing.trainee});
                    // Leaves the function when nothing was found, because the next lines read the
                    // optional.
                    ASSERT_TRUE(own);
                    EXPECT_EQ(own->value, standing.value);
                    EXPECT_EQ(own->wallMs, standing.wallMs);
                }
                // Without a trainee the attempts by nobody take part, so this value can be better
                // than that of the first standing.
                std::optional<Store::Extreme> const inPlace =
                    store.extreme(best.kind, best.column, best.highest, best.namedGoalOnly, {place, std::nullopt});
                ASSERT_EQ(inPlace.has_value(), bestOfAll.has_value());
                if (bestOfAll) {
                    EXPECT_EQ(inPlace->value, *valueFor(store, best, bestOfAll->attempt));
                    EXPECT_EQ(inPlace->wallMs, bestOfAll->attempt.wallMs);
                }
            }
    // Unlike the bests, the count of a place covers failed attempts and those by nobody.
    for (Place const& place : places)
        for (shell::AttemptKind const kind :
            {catchdrill::kFollow, catchdrill::kCatch, beaterdrill::kHit, keeperdrill::kSave})
            EXPECT_EQ(
                store.countIn(kind, {place, {}}), static_cast<std::int64_t>(chosenIn(store, kind, {place, {}}).size()))
                << kind.name << " in " << place.network << place.channel;
}

// As a program writes a record, in either back end.
TEST_P(BackendSummaryTest, TheSummariesAndTheBestsAgreeWithTheAttempts)
{
    if (std::string const why = testing::KeptRecord(GetParam()).unavailable(); !why.empty())
        GTEST_SKIP() << why;
    // A way to fill a store, and the number of attempts it must hold afterwards.
    struct Case {
        char const* name;
        std::function<void(Backend& store)> write;
        std::int64_t count;
    };
    std::vector<Attempt> const attempts = fixture();
    // The first half leaves out the two attempts around 1970, so figures left over from the full
    // fixture would show in the comparison.
    std::vector<Attempt> const firstHalf(attempts.begin(), attempts.begin() + 180);
    auto const all = static_cast<std::int64_t>(attempts.size());
    std::vector<Case> cases{
        {"written one by one", [&](Backend& store) { write(store, attempts); }, all},
        {"cleared and written again",
            [&](Backend& store) {
                // clear() must empty the summaries along with the attempts, or the figures for the
                // 180 written next would come out too high.
                write(store, attempts);
                store.clear();
                write(store, firstHalf);
            },
            180},
    };
    // As hosts write a database: many at once, each with its key, and each write
    // made again as after an answer that was lost.
    if (GetParam() == testing::Kept::InPostgres)
        cases.push_back({"written as handed over, each write twice",
            [&](Backend& store) {
                // A session begins at every twelfth attempt but a part holds fifty, so sessions
                // run across the edge of a part: the one begun at i = 48 has two attempts in the
                // first part and ten in the second.
                std::vector<Handed> handed;
                Session session;
                for (std::size_t i = 0; i < attempts.size(); ++i) {
                    if (i % 12 == 0)
                        session = store.beginSession("orbhunt", attempts[i].wallMs, "run-s" + std::to_string(i));
                    handed.push_back({session, attempts[i], "run-" + std::to_string(i)});
                }
                for (std::size_t first = 0; first < handed.size(); first += 50) {
                    std::vector<Handed> const part(handed.begin() + static_cast<std::ptrdiff_t>(first),
                        handed.begin() + static_cast<std::ptrdiff_t>(std::min(handed.size(), first + 50)));
                    // The second call hands over the same keys and must add nothing, which the
                    // expected count of `all` confirms. The last part holds the twelve attempts
                    // from 350 to 361.
                    store.appendHanded(part);
                    store.appendHanded(part);
                }
            },
            all});
    for (Case const& each : cases) {
        SCOPED_TRACE(each.name);
        // Declared before the store, so that the store is destroyed first and its record outlives
        // it.
        testing::KeptRecord const record{GetParam()};
        std::unique_ptr<Backend> const store = record.open();
        each.write(*store);
        EXPECT_EQ(store->count(), each.count);
        expectSummariesAgree(*store);
        expectBestsAgree(*store);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendSummaryTest,
    ::testing::Values(testing::Kept::InAFile, testing::Kept::InPostgres), testing::nameOf);

// What only a file goes through: changes made behind the store's back, a damaged
// file kept aside, migrations, and an older file read as it is.
TEST_F(SummaryTest, TheSummariesAndTheBestsOfAFileAgreeWithTheAttempts)
{
    // The store comes from the caller, so it stays open for the checks once `make` has returned.
    struct Case {
        char const* name;
        // Leaves the record at `path` in the state to check, open in `store`.
        std::function<void(fs::path const& path, std::optional<Store>& store)> make;
    };
    std::vector<Attempt> const attempts = fixture();
    std::vector<Attempt> const firstHalf(attempts.begin(), attempts.begin() + 180);
    std::vector<Case> const cases{
        {"written, then changed and deleted",
            [&](fs::path const& path, std::optional<Store>& store) {
                store.emplace(Store::open(path, practice::drills()));
                // The statements that follow do not pass through append(), so the summaries have
                // to follow from changes to the table itself. Deleting rows can also take away a
                // trainee's best, and then the next best attempt has to take its place.
                write(*store, attempts);
                // Moves attempts to another day, trainee, place, reaction time and outcome.
                store->connection().exec("UPDATE attempts SET wall_ms = wall_ms + 86400000 WHERE id % 5 = 0;"
                                         "UPDATE attempts SET nickname = 'MIRA' WHERE id % 7 = 0;"
                                         "UPDATE attempts SET channel = '#two' WHERE id % 11 = 0;"
                                         "UPDATE attempts SET reaction_ms = coalesce(reaction_ms + 33, 310), success = "
                                         "1 - success, outcome = "
                                         "CASE outcome WHEN 'followed' THEN 'missed' WHEN 'missed' THEN 'followed' "
                                         "WHEN 'hits' THEN 'misses' "
                                         "WHEN 'misses' THEN 'hits' WHEN 'caught' THEN 'no catch' ELSE 'caught' END "
                                         "WHERE id % 4 = 1;"
                                         "DELETE FROM attempts WHERE id % 6 = 0;"
                                         // Equal times, told apart by the order they were stored in.
                                         "UPDATE attempts SET wall_ms = (SELECT wall_ms FROM attempts "
                                         "WHERE id = 2) WHERE id % 13 = 0");
            }},
        {"a damaged record kept aside, and a new one written",
            [&](fs::path const& path, std::optional<Store>& store) {
                {
                    // The inner block closes the store before its file is overwritten.
                    Store damaged = Store::open(path, practice::drills());
                    write(damaged, attempts);
                }
                // A file of nothing but this letter lacks the header of a SQLite database, so
                // opening it has to set it aside and begin an empty one. Only the 180 attempts
                // written afterwards may then show in the figures.
                testing::writeFile(path, std::string(4096, 'x'));
                store.emplace(Store::open(path, practice::drills()));
                ASSERT_TRUE(store->keptAside());
                write(*store, firstHalf);
            }},
        {"a record of the fifth version migrated",
            [&](fs::path const& path, std::optional<Store>& store) {
                {
                    // Written with the current schema and then stripped of the tables and triggers
                    // added since, so that opening it again has to build the summaries from
                    // attempts already there.
                    Store older = Store::open(path, practice::drills());
                    write(older, attempts);
                    older.connection().exec(testing::kBackToVersion5);
                }
                store.emplace(Store::open(path, practice::drills()));
                EXPECT_EQ(store->connection().integer("PRAGMA user_version"), schema::kCurrentVersion);
                // Attempts added after the migration must join the figures it built. The first
                // half is now stored twice with equal times and values, so the bests come down to
                // which row was stored first.
                write(*store, firstHalf);
            }},
        {"a record of the seventh version migrated",
            [&](fs::path const& path, std::optional<Store>& store) {
                {
                    // Here the day summaries stay and only the bests and the counts of places are
                    // taken out, so the migration has less to rebuild than in the case before.
                    Store older = Store::open(path, practice::drills());
                    write(older, attempts);
                    older.connection().exec(testing::kBackToVersion7);
                }
                store.emplace(Store::open(path, practice::drills()));
                EXPECT_EQ(store->connection().integer("PRAGMA user_version"), schema::kCurrentVersion);
                write(*store, firstHalf);
            }},
        {"a record of the first version migrated",
            [&](fs::path const& path, std::optional<Store>& store) {
                {
                    // Built without Store, because opening one would bring the file to the current
                    // version. The inner block ends the statement and then the connection before
                    // the file is opened again.
                    sqlite::Connection first(path);
                    schema::createFirstSchema(first);
                    first.exec("INSERT INTO sessions (id, program, started_ms) VALUES (1, 'orbhunt', 0)");
                    sqlite::Statement insert = first.prepare(
                        "INSERT INTO attempts (session_id, kind, outcome, reaction_ms, wall_ms, period_ms, "
                        "time_option, nickname) VALUES (1, ?1, ?2, ?3, ?4, 0, 0, ?5)");
                    // The rows go into one session and carry neither place, second time nor
                    // streak, as the statement names no such columns. The statement is prepared
                    // once and must be reset before it is bound and run again.
                    for (Attempt const& attempt : attempts) {
                        insert.reset();
                        insert.bind(1, attempt.kind.name)
                            .bind(2, attempt.outcome.name)
                            .bind(3, attempt.reactionMs)
                            .bind(4, attempt.wallMs)
                            .bind(5, std::string_view(attempt.nickname));
                        insert.run();
                    }
                }
                store.emplace(Store::open(path, practice::drills()));
                write(*store, firstHalf);
            }},
        {"an older record read as it is",
            [&](fs::path const& path, std::optional<Store>& store) {
                // The store stays open while its summary tables are dropped, so no migration runs
                // before the checks, and the same figures have to come out without those tables.
                store.emplace(Store::open(path, practice::drills()));
                write(*store, attempts);
                store->connection().exec(testing::kBackToVersion5);
            }},
    };
    for (Case const& each : cases) {
        SCOPED_TRACE(each.name);
        // The folder is declared before the store, so the store closes its file before the folder
        // is removed.
        TempFolder folder;
        std::optional<Store> store;
        each.make(folder / "record.sqlite3", store);
        ASSERT_TRUE(store);
        expectSummariesAgree(*store);
        expectBestsAgree(*store);
    }
}

} // namespace
} // namespace record
