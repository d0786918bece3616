/*
 * Pins the exact wording that the practice record shows to its users: short values such as times
 * and rates, the detail of one attempt, the sentences about the state of recording, and the
 * command line help. The longer tests are tables that pair an input with its full expected text. A
 * case sets just the fields it is about, so its expected text also depends on the defaults of the
 * fields it leaves out. The tests share no changing state and can run in any order.
 */
#include "beater_description.h"
#include "catch_description.h"
#include "chaser_description.h"
#include "keeper_description.h"
#include "wording.h"

#include <gmock/gmock.h>

#include <array>

namespace scorebook {
namespace {

using shell::Attempt;

TEST(ScorebookTextTest, WordsTimesRatesAndPeriods)
{
    // A whole number of milliseconds loses its decimals, while a fraction is kept: 730.0 reads
    // "730 ms" but 612.5 stays "612.5 ms".
    EXPECT_EQ(millisecondsText(730.0), "730 ms");
    EXPECT_EQ(millisecondsText(612.5), "612.5 ms");
    // No measurement reads as a dash, so it can't be mistaken for a time of zero.
    EXPECT_EQ(millisecondsText(std::nullopt), "-");
    // The rate is rounded, not cut off: 2 of 3 is 66.67 percent and reads "67%".
    EXPECT_EQ(rateText(2, 3), "67%");
    // With no attempts there is nothing to divide by, so the text is a dash and not "0%".
    EXPECT_EQ(rateText(0, 0), "-");
    // The period goes in as milliseconds and comes out as seconds, with a decimal only when
    // needed: 6500 gives "6.5 s".
    EXPECT_EQ(periodText(2000), "2 s");
    EXPECT_EQ(periodText(6500), "6.5 s");
    // A period of zero gives empty text, unlike the dash for a missing time or rate.
    EXPECT_EQ(periodText(0), "");
    EXPECT_EQ(perSessionText(2.5), "2.5 a session");
    // Commas group digits in threes from the right. 999 is the largest count without one, and
    // 1,234,567 checks that the grouping repeats.
    EXPECT_EQ(countText(100'000), "100,000");
    EXPECT_EQ(countText(999), "999");
    EXPECT_EQ(countText(1'234'567), "1,234,567");
}

// The kind of attempt decides which fields detailOf reads and how they are worded.
TEST(ScorebookTextTest, DetailsWhatEachKindOfAttemptHolds)
{
    struct Case {
        Attempt attempt;
        std::string detail;
    };
    // For a hit, the sign of secondMs picks the words and is then dropped: 320 is "before the
    // dodge", -40 is "40 ms after the dodge". Unset is not zero: a hit without secondMs has no
    // detail. namedGoal likewise has three states, true, false and unset, and the last adds no
    // words. EXPECT_EQ lets the remaining cases run after a mismatch.
    for (Case const& c : std::vector<Case>{
             {{.kind = catchdrill::kFollow, .move = "::up::"}, "::up::"},
             {{.kind = catchdrill::kCatch, .streak = 4}, "streak 4"},
             {{.kind = beaterdrill::kHit, .secondMs = 320}, "320 ms before the dodge"},
             {{.kind = beaterdrill::kHit, .secondMs = -40}, "40 ms after the dodge"},
             {{.kind = beaterdrill::kHit}, ""},
             {{.kind = keeperdrill::kSave, .secondMs = 650, .namedGoal = true}, "block 650 ms, named the goal"},
             {{.kind = keeperdrill::kSave, .namedGoal = false}, "named another goal"},
             {{.kind = keeperdrill::kSave, .outcome = keeperdrill::outcomes::kPass}, ""},
         })
        EXPECT_EQ(detailOf(c.attempt), c.detail);
}

// Passed to statusText as its time formatter. It ignores its argument, so the expected texts
// depend on neither the clock nor the time zone, and the wallMs of 5 in the cases never shows.
std::string fixedTime(std::int64_t)
{
    return "2026-12-22 10:11:12";
}

// statusText puts the state of recording first, then the number of attempts, then what is
// incomplete. An openError replaces the count, since no record could be read to count from.
TEST(ScorebookTextTest, SaysWhyRecordingIsOff)
{
    using State = record::OffNote::State;
    // Used by both cases whose writer has ended. None of its values appear in the text;
    // writerEnded is what turns "is paused" into "was paused".
    record::ProcessMark const gone{.pid = 1, .started = 1, .boot = "b", .host = "h"};
    struct Case {
        RecordState state;
        std::string text;
    };
    // Designated fields must stay in the order their struct declares them, and the short OffNote
    // forms rely on program, wallMs and why coming first. The count has a singular, "1 attempt".
    // The incomplete text gains a capital and a full stop. A Foreign fault reads "Recording is off
    // because" by default, but "The record cannot be shown" when shown is Named.
    for (Case const& c : std::vector<Case>{
             {{.attempts = 1}, "Recording is on. 1 attempt in the record."},
             {{.settingOn = false, .attempts = 3},
                 "Recording is off: you turned it off (Record menu). 3 attempts in "
                 "the record."},
             {{.offNote = record::OffNote{"orbhunt", 5, "the disk that holds \"/r\" is full"}, .attempts = 2},
                 "Recording is off in orbhunt since 2026-12-22 10:11:12 because the disk that holds \"/r\" is full. 2 "
                 "attempts in the record."},
             {{.offNote = record::OffNote{"orbhunt", 5, "another program holds \"/r\" locked", State::Paused},
             .attempts = 2},
                 "Recording is paused in orbhunt since 2026-12-22 10:11:12 because another program holds \"/r\" "
                 "locked; its attempts wait until the record can be written. 2 attempts in the record."},
             // A pause whose program was killed is no pause any more.
             {{.offNote = record::OffNote{.program = "drillhost",
                          .wallMs = 5,
                          .why = "another program holds \"/r\" locked",
                          .state = State::Paused,
                          .writer = gone,
                          .writerEnded = true},
             .attempts = 2},
                 "Recording was paused in drillhost since 2026-12-22 10:11:12 because another program holds \"/r\" "
                 "locked, and drillhost has ended since without writing the attempts that waited. 2 attempts in the "
                 "record."},
             {{.offNote = record::OffNote{.program = "drillhost",
                          .wallMs = 5,
                          .why = "another program holds \"/r\" locked",
                          .state = State::Ended,
                          .waiting = 12,
                          .waitingIn = "/r.waiting-1",
                          .writer = gone,
                          .writerEnded = true},
             .attempts = 3},
                 "Recording ended in drillhost at 2026-12-22 10:11:12 because another program holds \"/r\" locked; "
                 "12 attempts wait in \"/r.waiting-1\" until the next program that records there writes them in. 3 "
                 "attempts in the record."},
             {{.cannotWrite = "the disk that holds \"/r\" is full", .attempts = 4},
                 "Recording is off because the disk that holds \"/r\" is full. 4 attempts in the record."},
             {{.incomplete = "the newest attempts, in \"/r-wal\", cannot be shown: no copy", .attempts = 4},
                 "Recording is on. 4 attempts in the record. The newest attempts, in \"/r-wal\", cannot be shown: no "
                 "copy."},
             // The drills leave another program's file as it is and record nothing.
             {{.openError = "\"/r\" is not a practice record: it is a database of another program; it is left as it is",
             .openFault = record::Fault::Foreign},
                 "Recording is off because \"/r\" is not a practice record: it is a database of another program; it "
                 "is left as it is."},
             {{.shown = Shown::Named,
             .openError = "\"/r\" is not a practice record: it is not an SQLite database; it is left as it is",
             .openFault = record::Fault::Foreign},
                 "The record cannot be shown: \"/r\" is not a practice record: it is not an SQLite database; it is "
                 "left as it is."},
             {{.openError = "\"/r\" cannot be read", .keptAside = {"record.sqlite3.damaged-2026-12-22T10-11-12"}},
                 "The record cannot be shown: \"/r\" cannot be read. A damaged record is kept aside as "
                 "record.sqlite3.damaged-2026-12-22T10-11-12."},
         })
        EXPECT_EQ(statusText(c.state, fixedTime), c.text);
}

// The help names the drills it is given, in the lines it has always had.
TEST(ScorebookTextTest, TheHelpNamesTheDrills)
{
    // The array holds pointers to the descriptions, not copies. Its order is the order of the
    // names in both texts below, so moving an entry changes them.
    std::array<shell::DrillDescription const*, 4> const drills{&beaterdrill::description(), &chaserdrill::description(),
        &keeperdrill::description(), &catchdrill::description()};
    // This plain list has commas throughout, whereas the help puts "and" or "or" before the last
    // name.
    EXPECT_EQ(programsList(drills), "vorlash, pellmark, wardhold, orbhunt");
    // The literals join into one string, so spaces, line breaks and the final newline all count.
    // The names sit inside wrapped lines, so a new or longer name can also move the breaks after
    // it.
    EXPECT_EQ(helpText(drills),
        "Usage: scorebook [OPTION]... [--csv [DRILL]]\n"
        "The practice record of the practice suite: progress in every drill.\n"
        "\n"
        "Shows every attempt that vorlash, pellmark, wardhold and orbhunt have recorded: a\n"
        "chart of the median reaction time and the success rate per day, personal bests,\n"
        "the latest session beside the usual, and the latest attempts, which follow a\n"
        "drill while it runs. File > Export writes the record as CSV; Record > Clear the\n"
        "record forgets it after asking; Record > Record attempts turns recording off in\n"
        "every drill.\n"
        "\n"
        "Options:\n"
        "      --csv [DRILL]  write the record, or one drill's (vorlash, pellmark,\n"
        "                     wardhold or orbhunt), as CSV to standard output and exit\n"
        "      --record FILE  show, or write as CSV, the record in FILE, such as a host's;\n"
        "                     FILE is only read, never made or changed\n"
        "      --record postgresql://USER@HOST:PORT/DATABASE\n"
        "                     the same of the record that hosts share in PostgreSQL, its\n"
        "                     password from the file PGPASSFILE names or ~/.pgpass\n"
        "  -h, --help         show this help and exit\n"
        "  -v, --version      show the version and exit\n"
        "\n"
        "Files:\n"
        "  $XDG_DATA_HOME/practice-suite/record.sqlite3 (~/.local/share/... when unset)\n"
        "      the practice record that every drill writes\n"
        "\n"
        "Exit status:\n"
        "  0 on success, 1 when the record cannot be read, is no practice record or the\n"
        "  CSV is not written in full, 2 for a wrong option, or no display to open the\n"
        "  window on.\n");
}

} // namespace
} // namespace scorebook
