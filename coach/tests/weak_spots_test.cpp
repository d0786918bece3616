// The coach against made-up records with a known weak spot: it finds the spot, tells
// slow from wrong, and says "not enough yet" below its threshold.

#include "advice.h"
#include "catch_description.h"
#include "drill_list.h"
#include "sample.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

using shell::Attempt;
using shell::Lapse;
using ::testing::HasSubstr;

// Every attempt of `trainee` that `store` holds, oldest first.
std::vector<Attempt> attemptsOf(record::Store const& store, std::string const& trainee)
{
    std::vector<Attempt> attempts;
    store.forEach(
        std::nullopt, [&attempts](record::StoredAttempt const& stored) { attempts.push_back(stored.attempt); },
        record::Choice{.trainee = trainee});
    return attempts;
}

// One case: the spot of a drill that the sample is made weak at, and the way it goes wrong there.
struct Weakness {
    std::string_view program;
    std::string_view spot;
    Lapse lapse;
};

class MadeUpRecord : public ::testing::TestWithParam<Weakness> {};

TEST_P(MadeUpRecord, TheWeakestSpotIsTheOneMadeWeakAndGoesWrongAsItWasMade)
{
    Weakness const weakness = GetParam();
    shell::DrillDescription const& drill = *shell::drillNamed(practice::drills(), weakness.program);
    record::testing::TempFolder const folder;
    record::Store store = record::Store::open(folder / "record.sqlite3", practice::drills());
    shell::DrillDescription const* const only[] = {&drill};
    // The sample is made for this one drill, with the weakness planted at the spot that the coach
    // must then find by itself.
    record::fillSample(store, 1200, 1'766'400'000'000, 10, only, {},
        record::SampleWeakness{.program = weakness.program, .spot = weakness.spot, .lapse = weakness.lapse});

    coach::Advice const advice = coach::adviceOf(drill, attemptsOf(store, "NickName"));
    // A full window shows that the sample holds at least that many attempts of the coached kind,
    // so the ranking does not rest on a handful.
    EXPECT_EQ(advice.attempts, coach::kRecentAttempts);
    // Stops the test here when nothing was found, as front() on an empty vector is undefined.
    ASSERT_FALSE(advice.weakest.empty());
    EXPECT_EQ(advice.weakest.front().spot, weakness.spot);
    EXPECT_EQ(advice.weakest.front().mostly(), weakness.lapse);
    // The next weakest is another spot, as the generator's own misses fall.
    ASSERT_EQ(advice.weakest.size(), 2u);
    EXPECT_NE(advice.weakest[1].spot, weakness.spot);
    // The bracket must follow directly, so the text has to give the spot's name in full with its
    // figures after it.
    EXPECT_THAT(coach::weakestText(drill, advice), HasSubstr(std::string(weakness.spot) + " ("));
    EXPECT_THAT(
        coach::weakestText(drill, advice), HasSubstr("mostly " + std::string(coach::lapseWord(weakness.lapse))));
}

// Each drill comes twice, once with a spot that goes wrong and once with one that is slow, so that
// both answers of mostly() are tried on it.
INSTANTIATE_TEST_SUITE_P(EachDrill, MadeUpRecord,
    ::testing::Values(Weakness{"orbhunt", "::loop the loop::", Lapse::Wrong},
        Weakness{"orbhunt", "::up::", Lapse::Slow}, Weakness{"vorlash", "arm", Lapse::Wrong},
        Weakness{"vorlash", "head", Lapse::Slow}, Weakness{"pellmark", "left goal", Lapse::Wrong},
        Weakness{"pellmark", "center goal", Lapse::Slow}, Weakness{"wardhold", "left goal", Lapse::Wrong},
        Weakness{"wardhold", "right goal", Lapse::Slow}),
    [](::testing::TestParamInfo<Weakness> const& each) {
        // GoogleTest wants unique names of letters, digits and underscores. The spots have colons
        // and spaces, so the lapse tells a drill's two cases apart; a second case with the same
        // drill and lapse would clash.
        std::string name = std::string(each.param.program) + "_" + std::string(coach::lapseWord(each.param.lapse));
        return name;
    });

// Follows of `move` at the default delay, each followed or missed.
std::vector<Attempt> follows(std::string const& move, int followed, int missed)
{
    std::vector<Attempt> attempts;
    // The followed ones come first, and each reaction is 1 ms longer than the last: follows(move,
    // 2, 1) gives 600 and 601 followed, then 602 missed.
    for (int i = 0; i < followed + missed; ++i)
        attempts.push_back({.kind = catchdrill::kFollow,
            .outcome = i < followed ? catchdrill::outcomes::kFollowed : catchdrill::outcomes::kMissed,
            .reactionMs = 600 + i,
            .move = move,
            .periodMs = 2000});
    return attempts;
}

TEST(Coach, SaysNotEnoughYetBelowTenAttemptsAtASpot)
{
    shell::DrillDescription const& drill = catchdrill::description();
    // One short of the threshold, all missed: even a spot that always fails must not be called
    // weak on nine attempts.
    std::vector<Attempt> attempts = follows("::loop the loop::", 0, coach::kEnoughAttempts - 1);
    coach::Advice advice = coach::adviceOf(drill, attempts);
    EXPECT_TRUE(advice.weakest.empty());
    // Index 5 is this move's place among the drill's spots, as the figures keep the drill's order;
    // reordering the moves there would break this line.
    EXPECT_EQ(coach::spotFiguresText(drill, advice.spots[5]), "not enough yet (9)");
    EXPECT_EQ(coach::weakestText(drill, advice), "Weakest moves: not enough yet (9 follows; 10 at a move are needed).");
    EXPECT_EQ(coach::paceText(drill, advice), "Pace: not enough yet (10 follows at one delay are needed).");

    // The tenth makes a figure of it, and a pace of the delay after the one played.
    attempts.push_back(follows("::loop the loop::", 0, 1).front());
    // Advice is a result of the attempts passed in, so it has to be asked for again after the
    // tenth is added.
    advice = coach::adviceOf(drill, attempts);
    ASSERT_EQ(advice.weakest.size(), 1u);
    EXPECT_EQ(advice.weakest.front().spot, "::loop the loop::");
    EXPECT_EQ(coach::spotFiguresText(drill, advice.spots[5]), "0 of 10 followed (0%), slow 0, wrong 10");
    // Ten at 2000 are enough to judge but none succeeded, so the pace is the next longer option,
    // 2500.
    EXPECT_EQ(coach::paceText(drill, advice),
        "Pace: 2.5 sec, one delay longer, as only 0 of 10 were followed at 2 sec (0%).");
}

TEST(Coach, ReadsOnlyTheLatestAttemptsOfTheCoachedKind)
{
    shell::DrillDescription const& drill = catchdrill::description();
    // Long-ago misses at one move, then the recent window of follows elsewhere, with
    // catches between them that the coach does not read.
    std::vector<Attempt> attempts = follows("::up::", 0, 50);
    // Each follow is trailed by a catch, so the last 200 entries hold only 100 follows. The full
    // count below is reached only if the kind is filtered before the window is cut.
    for (int i = 0; i < coach::kRecentAttempts; ++i) {
        attempts.push_back(follows("::down::", 1, 0).front());
        attempts.push_back({.kind = catchdrill::kCatch, .outcome = catchdrill::outcomes::kNoCatch});
    }
    coach::Advice const advice = coach::adviceOf(drill, attempts);
    EXPECT_EQ(advice.attempts, coach::kRecentAttempts);
    // Zero here shows that the 50 older misses at this move have dropped out of the window.
    EXPECT_EQ(advice.spots[0].attempts, 0);
    EXPECT_EQ(advice.spots[1].attempts, coach::kRecentAttempts);
    // The other move has plenty of attempts but no lapse, and a spot without lapses is not ranked,
    // however often it was played.
    EXPECT_TRUE(advice.weakest.empty());
    EXPECT_EQ(coach::weakestText(drill, advice),
        "Weakest moves: none: nothing went wrong at any move with 10 follows or more.");
}

} // namespace
