// Every drill of drills/list.txt against its description: the list and the descriptions
// agree, every outcome counts as a success in the record exactly as it should, and
// the controls a description names are the window's.

#include "buttons.h"
#include "csv.h"
#include "drill_list.h"
#include "practice_window.h"
#include "testing/session.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using shell::DrillDescription;
using shell::KindDescription;
using shell::Outcome;
using ::testing::Contains;
using ::testing::Field;

TEST(DrillList, EachListedDrillIsDescribedUnderItsProgram)
{
    ASSERT_EQ(practice::drills().size(), practice::listedDrills().size());
    std::set<std::string_view> programs;
    std::set<std::string_view> kinds;
    for (std::size_t i = 0; i < practice::drills().size(); ++i) {
        DrillDescription const& drill = *practice::drills()[i];
        SCOPED_TRACE(drill.program);
        EXPECT_EQ(drill.program, practice::listedDrills()[i].program);
        EXPECT_TRUE(programs.insert(drill.program).second);
        // The desktop entry, metainfo file and icon under data/ are named so.
        EXPECT_EQ(drill.desktopId, "org.practicesuite." + std::string(drill.program));
        // The package's description says "<program>: <folder> practice".
        EXPECT_EQ(drill.position, practice::listedDrills()[i].folder);
        EXPECT_FALSE(drill.scriptedPlayer.empty());
        EXPECT_TRUE(drill.makeWindow);
        ASSERT_FALSE(drill.kinds.empty());
        for (KindDescription const& kind : drill.kinds) {
            // The record tells a drill's attempts by their kind alone.
            EXPECT_TRUE(kinds.insert(kind.kind.name).second) << kind.kind.name;
            EXPECT_FALSE(kind.plural.empty());
            EXPECT_FALSE(kind.singular.empty());
            for (Outcome success : kind.successes)
                EXPECT_TRUE(kind.outcomeNamed(success.name)) << success.name;
        }
        for (shell::BestDescription const& best : drill.bests)
            EXPECT_TRUE(drill.kindOf(best.kind)) << best.label;
        ASSERT_TRUE(drill.sample.attempt);
        EXPECT_GT(drill.sample.periodMs, 0);
        // Made-up sessions are played at one of the drill's own delays, where it has any.
        if (!drill.controls.delays.empty()) {
            EXPECT_THAT(drill.controls.delays, Contains(Field(&shell::DelayControl::periodMs, drill.sample.periodMs)));
        }
    }
}

// What the coach reads: the spots a drill declares are of one of its kinds, and a
// made-up lapse at each spot is told as the lapse it was made.
TEST(DrillList, EachDrillsWeakSpotsTellTheLapsesTheyMake)
{
    for (DrillDescription const* drill : practice::drills()) {
        SCOPED_TRACE(drill->program);
        shell::WeakSpotsDescription const& spots = drill->weakSpots;
        EXPECT_EQ(drill->controls.autoPace.empty(), drill->controls.delays.empty());
        ASSERT_FALSE(spots.spots.empty());
        ASSERT_TRUE(drill->kindOf(spots.kind));
        ASSERT_TRUE(spots.lapseOf && spots.makeLapse);
        EXPECT_EQ(std::set<std::string_view>(spots.spots.begin(), spots.spots.end()).size(), spots.spots.size());
        shell::SampleDraw draw;
        shell::SampleSession session{.draw = draw, .skill = 0.5};
        for (int i = 0; i < 200; ++i) {
            shell::Attempt attempt = drill->sample.attempt(spots.kind, session);
            attempt.periodMs = drill->sample.periodMs;
            EXPECT_THAT(spots.spots, Contains(attempt.move));
            for (shell::Lapse lapse : {shell::Lapse::Slow, shell::Lapse::Wrong}) {
                shell::Attempt lapsed = attempt;
                spots.makeLapse(lapsed, lapse, session);
                // A spot that cannot go wrong, such as the keeper's pass play, stays as it was.
                if (lapsed != attempt) {
                    EXPECT_EQ(spots.lapseOf(lapsed), lapse) << lapsed.move << " " << lapsed.outcome.name;
                    EXPECT_FALSE(drill->kindOf(spots.kind)->isSuccess(lapsed.outcome) && lapse == shell::Lapse::Wrong);
                }
            }
        }
    }
}

// Whether each outcome is a success, as the trainee sees it. A drill added to the
// list is held to its own description.
std::map<std::pair<std::string_view, std::string_view>, bool> const kSuccesses{
    {{"hit", "hits"}, true},
    {{"hit", "misses"}, false},
    {{"attack", "scores"}, true},
    {{"attack", "blocked"}, false},
    {{"attack", "no shot taken"}, false},
    {{"attack", "no approach"}, false},
    {{"save", "blocked"}, true},
    // A pass scores no goal: the keeper kept it.
    {{"save", "pass"}, true},
    {{"save", "not ready"}, false},
    {{"save", "chaser scored"}, false},
    {{"follow", "followed"}, true},
    {{"follow", "missed"}, false},
    {{"catch", "caught"}, true},
    {{"catch", "no catch"}, false},
};

TEST(DrillList, TheRecordCountsEachOutcomeAsASuccessOrNot)
{
    record::testing::TempFolder const folder;
    record::Store store = record::Store::open(folder / "record.sqlite3", practice::drills());
    std::set<std::pair<std::string_view, std::string_view>> recorded;
    std::int64_t wallMs = 1000;
    for (DrillDescription const* drill : practice::drills()) {
        record::Session const session = store.beginSession(drill->program, wallMs);
        for (KindDescription const& kind : drill->kinds)
            for (Outcome outcome : kind.outcomes) {
                store.append(session, {.kind = kind.kind, .outcome = outcome, .wallMs = ++wallMs});
                recorded.insert({kind.kind.name, outcome.name});
            }
    }
    // Read back from the record itself, as scorebook's rates and bests read it.
    record::sqlite::Statement rows = store.connection().prepare("SELECT kind, outcome, success FROM attempts");
    int count = 0;
    while (rows.step()) {
        ++count;
        std::string const kind = rows.text(0);
        std::string const outcome = rows.text(1);
        SCOPED_TRACE(kind + " " + outcome);
        bool const success = rows.integer(2) != 0;
        auto const expected = kSuccesses.find({kind, outcome});
        if (expected != kSuccesses.end()) {
            EXPECT_EQ(success, expected->second);
        }
        EXPECT_EQ(success, shell::isSuccess(practice::drills(), {kind}, {outcome}));
    }
    EXPECT_EQ(count, static_cast<int>(recorded.size()));
    // Every outcome of the table belongs to a listed drill, unless the build leaves
    // its drill out.
    for (auto const& [key, success] : kSuccesses)
        if (shell::kindIn(practice::drills(), {key.first})) {
            EXPECT_TRUE(recorded.contains(key)) << key.first << " " << key.second;
        }

    // The CSV export says the same.
    std::ostringstream csv;
    record::exportCsv(store, std::nullopt, csv);
    std::istringstream in(csv.str());
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        ASSERT_GE(fields.size(), 6u);
        EXPECT_EQ(fields[5] == "1", shell::isSuccess(practice::drills(), {fields[3]}, {fields[4]})) << line;
    }
}

// The control of `window` called `name`, of type C.
template <class C> C* controlNamed(shell::Window& window, std::string_view name)
{
    for (shell::Control* control : window.controls())
        if (control->name() == name)
            return dynamic_cast<C*>(control);
    return nullptr;
}

TEST(DrillList, TheNamedControlsAreTheWindowsOwn)
{
    for (DrillDescription const* drill : practice::drills()) {
        SCOPED_TRACE(drill->program);
        shell::testing::Session session;
        shell::MemoryRecorder recorder;
        session.app.setRecorder(&recorder);
        std::unique_ptr<shell::PracticeWindow> const window = drill->makeWindow(session.app);
        window->show();
        shell::ControlsDescription const& controls = drill->controls;
        if (!controls.startStop.empty()) {
            auto* const button = controlNamed<shell::Button>(*window, controls.startStop);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->caption(), controls.startCaption);
            button->click();
            EXPECT_EQ(button->caption(), controls.stopCaption);
            button->click();
            EXPECT_EQ(button->caption(), controls.startCaption);
        }
        if (!controls.reset.empty()) {
            EXPECT_TRUE(controlNamed<shell::Button>(*window, controls.reset));
        }
        if (!controls.timeOption.empty()) {
            EXPECT_TRUE(controlNamed<shell::CheckBox>(*window, controls.timeOption));
        }
        // The auto choice stands on the Tab path right before the delay options.
        if (!controls.autoPace.empty()) {
            auto* const box = controlNamed<shell::CheckBox>(*window, controls.autoPace);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->caption(), "auto");
            std::vector<shell::Control*> const order = window->tabOrder();
            auto const at = std::ranges::find(order, box);
            ASSERT_NE(at, order.end());
            ASSERT_NE(at + 1, order.end());
            EXPECT_TRUE(dynamic_cast<shell::OptionButton*>(*(at + 1)));
        }
        // A drill may have no delay to choose; its attempts then record no period.
        if (controls.delays.empty()) {
            window->record({});
            EXPECT_EQ(recorder.attempts.back().periodMs, 0);
        }
        for (shell::DelayControl const& delay : controls.delays) {
            auto* const option = controlNamed<shell::OptionButton>(*window, delay.name);
            ASSERT_TRUE(option) << delay.name;
            EXPECT_EQ(option->caption(), delay.caption);
            // The period an attempt records is the chosen option's.
            option->click();
            window->record({});
            EXPECT_EQ(recorder.attempts.back().periodMs, delay.periodMs) << delay.name;
        }
        window->close();
    }
}

} // namespace
