// A drill declared here alone, outside drills/list.txt and unknown to record/ and
// scorebook/: its description is all they need to record its attempts, export them,
// report its bests and word them.

#include "advice.h"
#include "csv.h"
#include "drill_list.h"
#include "recorder.h"
#include "report.h"
#include "sample.h"
#include "tests/temp_folder.h"
#include "wording.h"

#include <gmock/gmock.h>

#include <array>
#include <sstream>
#include <vector>

namespace {

using ::testing::HasSubstr;

inline constexpr shell::AttemptKind kDive{"dive"};
inline constexpr shell::Outcome kSurfaced{"surfaced"};
inline constexpr shell::Outcome kSank{"sank"};

constexpr std::array<shell::Outcome, 2> kDiveOutcomes{kSurfaced, kSank};
// Whatever is in kDiveOutcomes but not here is recorded as a failure and sets no best, which is
// how a sunk dive is treated.
constexpr std::array<shell::Outcome, 1> kDiveSuccesses{kSurfaced};

// The streak column holds the depth here, so a streak of 12 is worded "12 m deep"; an attempt
// without one has no detail.
std::string diveDetail(shell::Attempt const& attempt)
{
    return attempt.streak ? std::to_string(*attempt.streak) + " m deep" : "";
}

constexpr std::array<shell::KindDescription, 1> kKinds{{
    {kDive, kDiveOutcomes, kDiveSuccesses, {.reaction = true, .streak = true}, "Dives", "Dive", diveDetail},
}};

constexpr std::array<shell::BestDescription, 2> kBests{{
    {"Fastest dive", kDive, shell::BestColumn::Reaction},
    {"Deepest dive", kDive, shell::BestColumn::Streak, true, false, ""},
}};

// sampleDive picks a site by an index from 0 to 1, so a third site would also need a wider draw
// there.
constexpr std::array<std::string_view, 2> kSites{"reef", "wreck"};

// The site goes into move, where the coach looks for the spot. The period is left unset, because
// the description's sample gives it.
shell::Attempt sampleDive(shell::AttemptKind kind, shell::SampleSession& session)
{
    return {.kind = kind,
        .outcome = session.draw.chance(0.5) ? kSurfaced : kSank,
        .reactionMs = session.draw.between(100, 900),
        .move = std::string(kSites[static_cast<std::size_t>(session.draw.between(0, 1))])};
}

// A dive that sank is wrong; one that surfaced after 800 ms, slow.
shell::Lapse diveLapse(shell::Attempt const& attempt)
{
    // Sinking is tested first, so a dive that sank after 900 ms is wrong and not slow.
    if (attempt.outcome == kSank)
        return shell::Lapse::Wrong;
    // The limit itself is not slow: 800 ms gives None, 801 gives Slow.
    return attempt.reactionMs > 800 ? shell::Lapse::Slow : shell::Lapse::None;
}

void makeDiveLapse(shell::Attempt& attempt, shell::Lapse lapse, shell::SampleSession&)
{
    // Has to agree with diveLapse, which must read back the lapse made here. A slow dive is
    // therefore also made to surface, as a sunk one would read as wrong whatever its time; 850 ms
    // then lies past the limit of 800.
    attempt.outcome = lapse == shell::Lapse::Wrong ? kSank : kSurfaced;
    if (lapse == shell::Lapse::Slow)
        attempt.reactionMs = 850;
}

// Neither a window nor controls are given, since recording, reporting and coaching work from the
// description alone. It lives at namespace scope because the drill lists hold its address.
constexpr shell::DrillDescription kDiver{
    .program = "plungeon",
    .position = "diver",
    .scriptedPlayer = "Buoy",
    .desktopId = "org.practicesuite.plungeon",
    .summary = "Diving practice",
    .help = "Practise diving",
    .kinds = kKinds,
    .bests = kBests,
    .sample = {.periodMs = 1000, .attempt = sampleDive},
    .weakSpots = {.kind = kDive,
        .spots = kSites,
        .singular = "site",
        .plural = "sites",
        .success = "surfaced",
        .slowMeans = "surfaced after 800 ms",
        .wrongMeans = "sank",
        .lapseOf = diveLapse,
        .makeLapse = makeDiveLapse},
};

// `text` with each line break, and the indent after it, as one space.
std::string withoutLineBreaks(std::string const& text)
{
    std::string joined;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\n') {
            joined += text[at];
            continue;
        }
        joined += ' ';
        // Stops on the last space of the indent, and the loop's own step then moves past it:
        // "and", a break, four spaces and "plungeon" become "and plungeon".
        while (at + 1 < text.size() && text[at + 1] == ' ')
            ++at;
    }
    return joined;
}

// The listed drills and the diver, as a build with the diver in its list would have.
struct ExtraDrill : ::testing::Test {
    // Copies the pointers and puts the diver last, which is why the help is expected to name it
    // after "and" and "or".
    ExtraDrill() : all(practice::drills().begin(), practice::drills().end()) { all.push_back(&kDiver); }

    shell::DrillList drills() const { return all; }

    record::testing::TempFolder folder;
    // Built from folder, so it must stay declared after it: members are initialised in the order
    // of declaration.
    record::Places const places = record::Places::inside(folder.path());
    std::vector<shell::DrillDescription const*> all;
};

TEST_F(ExtraDrill, IsRecordedExportedReportedAndWorded)
{
    {
        // The inner block ends the recorder before the database is opened for reading, so all
        // three dives must be stored by then. Anything it has to say fails the test.
        record::ThreadedRecorder recorder("plungeon", drills(),
            {.database = places.database,
                .offNote = places.offNote,
                .say = [](std::string const& line) { ADD_FAILURE() << line; },
                .wallMs = [] { return std::int64_t{1'766'400'000'000}; }});
        recorder.record({.kind = kDive, .outcome = kSurfaced, .reactionMs = 640, .streak = 12, .wallMs = 10});
        // Both the fastest and the deepest of the three, so a best that wrongly counted sunk dives
        // would show 200 or 30.
        recorder.record({.kind = kDive, .outcome = kSank, .reactionMs = 200, .streak = 30, .wallMs = 20});
        recorder.record({.kind = kDive, .outcome = kSurfaced, .reactionMs = 480, .streak = 9, .wallMs = 30});
    }
    record::Store const store = record::Store::open(places.database, drills());
    std::vector<record::StoredAttempt> const stored = store.latest("plungeon", 10);
    ASSERT_EQ(stored.size(), 3u);
    // latest() gives the newest first, so back() is the first dive recorded, the one of 640 ms and
    // 12 m.
    EXPECT_EQ(stored.back().attempt.outcome, kSurfaced);
    EXPECT_EQ(stored.back().attempt.streak, 12);

    std::ostringstream csv;
    record::exportCsv(store, "plungeon", csv);
    // After the outcome come the success flag, the reaction, two columns a dive leaves empty, and
    // the streak.
    EXPECT_THAT(csv.str(), HasSubstr(",plungeon,dive,surfaced,1,640,,,12,"));
    EXPECT_THAT(csv.str(), HasSubstr(",plungeon,dive,sank,0,200,,,30,"));
    std::istringstream in(csv.str());
    std::vector<record::StoredAttempt> const read = record::readCsv(in, drills());
    ASSERT_EQ(read.size(), 3u);
    // The CSV runs oldest first, the reverse of latest(), so its front is compared with the back
    // of stored.
    EXPECT_EQ(read.front().attempt, stored.back().attempt);

    // Only the dives that surfaced set a best.
    record::DrillReport const report = record::reportOf(store, kDiver, {.nowMs = 40});
    EXPECT_EQ(report.attempts, 3);
    ASSERT_EQ(report.bests.size(), 2u);
    // The lower reaction wins, 480 over 640, while the greater depth wins below, 12 over 9.
    EXPECT_EQ(report.bests[0].value->value, 480);
    EXPECT_EQ(report.bests[1].value->value, 12);
    ASSERT_EQ(report.sessions.size(), 1u);
    EXPECT_EQ(report.sessions[0].latest.successes, 2);
    EXPECT_EQ(scorebook::bestText(report.bests[1]).substr(0, 4), "12  ");

    EXPECT_EQ(scorebook::drillCaption(kDiver), "plungeon (diver)");
    EXPECT_EQ(scorebook::kindsCaption(kDive, drills()), "Dives");
    EXPECT_EQ(scorebook::kindCaption(kDive, drills()), "Dive");
    EXPECT_EQ(scorebook::detailOf(stored.back().attempt, drills()), "12 m deep");
    // However many drills the list holds, and wherever the help wraps their names.
    std::string const help = withoutLineBreaks(scorebook::helpText(drills()));
    EXPECT_THAT(help, HasSubstr(" and plungeon have"));
    EXPECT_THAT(help, HasSubstr(" or plungeon)"));
}

TEST_F(ExtraDrill, IsLeftOutByAStoreThatDoesNotKnowIt)
{
    {
        record::Store store = record::Store::open(places.database, drills());
        store.append(store.beginSession("plungeon", 5), {.kind = kDive, .outcome = kSank, .wallMs = 10});
        EXPECT_EQ(store.latest(std::nullopt, 10).size(), 1u);
    }
    // As a build without the diver reads the record of one with it.
    record::Store const store = record::Store::open(places.database, practice::drills());
    // The row is still in the database and still counted; only reading attempts passes over a
    // drill the store was not given.
    EXPECT_EQ(store.count(), 1);
    EXPECT_THAT(store.latest(std::nullopt, 10), ::testing::IsEmpty());
}

TEST_F(ExtraDrill, MakesSampleAttemptsOfItsOwn)
{
    record::Store store = record::Store::open(places.database, drills());
    std::array<shell::DrillDescription const*, 1> const diverOnly{&kDiver};
    // The store knows every drill, but only the diver is handed over to be sampled, so each
    // attempt must be a dive.
    record::fillSample(store, 45, 1'766'400'000'000, 3, diverOnly);
    // The limit is above 45, so that surplus attempts would show in the size.
    std::vector<record::StoredAttempt> const attempts = store.latest(std::nullopt, 100);
    ASSERT_EQ(attempts.size(), 45u);
    for (record::StoredAttempt const& each : attempts) {
        EXPECT_EQ(each.session.program, "plungeon");
        EXPECT_EQ(each.attempt.kind, kDive);
        // sampleDive sets no period, so the 1000 comes from the description's sample.
        EXPECT_EQ(each.attempt.periodMs, 1000);
    }
}

TEST_F(ExtraDrill, IsCoachedAtTheSpotsItDeclares)
{
    record::Store store = record::Store::open(places.database, drills());
    std::array<shell::DrillDescription const*, 1> const diverOnly{&kDiver};
    // Half of sampleDive's dives sink anyway, at either site, so the share of slow dives at the
    // wreck is set well above that to make it stand out.
    record::fillSample(store, 400, 1'766'400'000'000, 3, diverOnly, {},
        record::SampleWeakness{.program = "plungeon", .spot = "wreck", .lapse = shell::Lapse::Slow, .share = 0.9});
    std::vector<shell::Attempt> attempts;
    // The coach takes bare attempts, so each one is lifted out of its stored record.
    store.forEach("plungeon", [&attempts](record::StoredAttempt const& each) { attempts.push_back(each.attempt); });
    coach::Advice const advice = coach::adviceOf(kDiver, attempts);
    ASSERT_FALSE(advice.weakest.empty());
    EXPECT_EQ(advice.weakest.front().spot, "wreck");
    // "sites" is the plural that kDiver declares. The match stops at the bracket, which leaves the
    // sampled figures open.
    EXPECT_THAT(coach::weakestText(kDiver, advice), ::testing::StartsWith("Weakest sites: wreck ("));
    // It has no delay to choose, so no pace.
    EXPECT_EQ(coach::paceText(kDiver, advice), "");
}

} // namespace
