#include "wording.h"

#include <gmock/gmock.h>

namespace scorebook {
namespace {

using shell::Attempt;
using shell::AttemptKind;
using shell::Outcome;

TEST(ScorebookTextTest, WordsTimesRatesAndPeriods)
{
    EXPECT_EQ(millisecondsText(730.0), "730 ms");
    EXPECT_EQ(millisecondsText(612.5), "612.5 ms");
    EXPECT_EQ(millisecondsText(std::nullopt), "-");
    EXPECT_EQ(rateText(2, 3), "67%");
    EXPECT_EQ(rateText(0, 0), "-");
    EXPECT_EQ(periodText(2000), "2 s");
    EXPECT_EQ(periodText(6500), "6.5 s");
    EXPECT_EQ(perSessionText(2.5), "2.5 a session");
    EXPECT_EQ(countText(100'000), "100,000");
    EXPECT_EQ(countText(999), "999");
    EXPECT_EQ(countText(1'234'567), "1,234,567");
}

TEST(ScorebookTextTest, DetailsWhatEachKindOfAttemptHolds)
{
    struct Case {
        Attempt attempt;
        std::string detail;
    };
    for (Case const& c : std::vector<Case>{
             {{.kind = AttemptKind::Follow, .move = "::up::"}, "::up::"},
             {{.kind = AttemptKind::Catch, .streak = 4}, "streak 4"},
             {{.kind = AttemptKind::Hit, .secondMs = 320}, "320 ms before the dodge"},
             {{.kind = AttemptKind::Hit, .secondMs = -40}, "40 ms after the dodge"},
             {{.kind = AttemptKind::Hit}, ""},
             {{.kind = AttemptKind::Save, .secondMs = 650, .namedGoal = true}, "block 650 ms, named the goal"},
             {{.kind = AttemptKind::Save, .namedGoal = false}, "named another goal"},
             {{.kind = AttemptKind::Save, .outcome = Outcome::Pass}, ""},
         })
        EXPECT_EQ(detailOf(c.attempt), c.detail);
}

std::string fixedTime(std::int64_t)
{
    return "2026-12-22 10:11:12";
}

TEST(ScorebookTextTest, SaysWhyRecordingIsOff)
{
    struct Case {
        RecordState state;
        std::string text;
    };
    for (Case const& c : std::vector<Case>{
             {{.attempts = 1}, "Recording is on. 1 attempt in the record."},
             {{.settingOn = false, .attempts = 3},
                 "Recording is off: you turned it off (Record menu). 3 attempts in "
                 "the record."},
             {{.offNote = record::OffNote{"orbhunt", 5, "the disk that holds \"/r\" is full"}, .attempts = 2},
                 "Recording is off in orbhunt since 2026-12-22 10:11:12 because the disk that holds \"/r\" is full. 2 "
                 "attempts in the record."},
             {{.openError = "\"/r\" cannot be written", .keptAside = {"record.sqlite3.damaged-2026-12-22T10-11-12"}},
                 "Recording is off because \"/r\" cannot be written. A damaged record is kept aside as "
                 "record.sqlite3.damaged-2026-12-22T10-11-12."},
         })
        EXPECT_EQ(statusText(c.state, fixedTime), c.text);
}

} // namespace
} // namespace scorebook
