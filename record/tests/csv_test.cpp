/*
 * Checks attempts written as CSV and read back: the exact bytes of a row, texts that need quoting
 * or marking, older files, exports and the errors for broken input. Most tests write into a string
 * stream and hand the text to readCsv. Python's csv module serves as a second reader that shares
 * no code with the writer, and one test exports from a real Store.
 */
#include "beater_description.h"
#include "catch_description.h"
#include "csv.h"
#include "drill_list.h"
#include "keeper_description.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace record {
namespace {

using shell::Attempt;

// The stored id, 3, has no column and does not appear in the row. Values that are not set, here
// second_ms, streak and named_goal, become empty fields rather than zeros.
TEST(CsvTest, WritesAHeaderAndQuotesOnlyWhatNeedsIt)
{
    StoredAttempt stored{.id = 3,
        .session = {7, "orbhunt", 1'766'400'000'000},
        .attempt = {.kind = catchdrill::kFollow,
            .outcome = catchdrill::outcomes::kFollowed,
            .reactionMs = 730,
            .move = "::loop the loop::",
            .wallMs = 1'766'400'001'234,
            .periodMs = 2000,
            .nickname = "say \"hi\", Zoë",
            .network = "irc.example.org:6697",
            .channel = "#team"}};
    std::ostringstream out;
    writeCsvHeader(out);
    writeCsvRow(out, stored, practice::drills());
    // The nickname is quoted for its comma and its quotes, and each inner quote is doubled. The
    // move has spaces and colons, which need no quoting. The wall time stands twice, as
    // milliseconds and as UTC text, and the row ends in CRLF.
    EXPECT_EQ(out.str(),
        "session,session_started_ms,program,kind,outcome,success,reaction_ms,second_ms,move,streak,named_goal,wall_ms,"
        "time,period_ms,time_option,nickname,network,channel\r\n"
        "7,1766400000000,orbhunt,follow,followed,1,730,,::loop the loop::,,,1766400001234,2025-12-22T10:40:01.234Z,"
        "2000,0,\"say \"\"hi\"\", Zoë\",irc.example.org:6697,#team\r\n");
}

// The header lacks network and channel. Columns are found by their names in the header, and an
// attempt without these two keeps the defaults, as the comparison shows.
TEST(CsvTest, ReadsAFileWrittenBeforeAttemptsHadAPlace)
{
    std::istringstream in(
        "session,session_started_ms,program,kind,outcome,success,reaction_ms,second_ms,move,streak,named_goal,wall_ms,"
        "time,period_ms,time_option,nickname\r\n"
        "7,1766400000000,orbhunt,follow,followed,1,730,,::up::,,,1766400001234,2025-12-22T10:40:01.234Z,"
        "2000,0,Ann\r\n");
    std::vector<StoredAttempt> const read = readCsv(in, practice::drills());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].attempt,
        (Attempt{.kind = catchdrill::kFollow,
            .outcome = catchdrill::outcomes::kFollowed,
            .reactionMs = 730,
            .move = "::up::",
            .wallMs = 1'766'400'001'234,
            .periodMs = 2000,
            .nickname = "Ann"}));
}

TEST(CsvTest, ReadsBackTheSameAttemptsWhateverTheirTexts)
{
    // Between them these hold the separator, the quote, both line-break characters, outer spaces,
    // letters beyond ASCII and the empty text.
    std::vector<std::string> const nicknames{"", "plain", "comma,inside", "\"quoted\"", "line\nbreak", "cr\r\nlf",
        "trailing\r", " spaces ", "Zoë ∂", "\"", ",,,"};
    std::vector<StoredAttempt> written;
    for (std::size_t i = 0; i < nicknames.size(); ++i) {
        // The index varies the optional values so that each is seen both set and empty: i = 3 has
        // neither reaction nor named goal, i = 4 has 400 and true, i = 5 has 500 and false. The
        // wall times lie before 1970, so negative ones are covered too.
        written.push_back({.session = {static_cast<std::int64_t>(i), "wardhold", 100},
            .attempt = {.kind = keeperdrill::kSave,
                .outcome = i % 2 ? keeperdrill::outcomes::kBlocked : keeperdrill::outcomes::kNotReady,
                .reactionMs = i % 3 ? std::optional<int>(static_cast<int>(i) * 100) : std::nullopt,
                .secondMs = -5,
                .namedGoal = i % 3 == 0 ? std::nullopt : std::optional<bool>(i % 3 == 1),
                .wallMs = -1500 + static_cast<std::int64_t>(i),
                .periodMs = 1500,
                .timeOption = i % 2 == 1,
                .nickname = nicknames[i],
                .network = i % 2 ? "" : "127.0.0.1:6667",
                .channel = nicknames[nicknames.size() - 1 - i]}});
    }
    std::ostringstream out;
    writeCsvHeader(out);
    for (StoredAttempt const& stored : written)
        writeCsvRow(out, stored, practice::drills());
    std::istringstream in(out.str());
    std::vector<StoredAttempt> const read = readCsv(in, practice::drills());
    // Stops the test here on a wrong count, before the loop reads past the end of `written`.
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].attempt, written[i].attempt) << i;
        EXPECT_EQ(read[i].session, written[i].session) << i;
    }
}

// A follow of `nickname` and `move`, the texts a player or a drill chose.
StoredAttempt followOf(std::string nickname, std::string move = "::up::", int secondMs = -400)
{
    // The second time is negative by default, so that a number with a leading minus stands in the
    // row beside the marked texts.
    return {.session = {1, "orbhunt", 100},
        .attempt = {.kind = catchdrill::kFollow,
            .outcome = catchdrill::outcomes::kMissed,
            .reactionMs = 0,
            .secondMs = secondMs,
            .move = std::move(move),
            .wallMs = 1000,
            .periodMs = 500,
            .nickname = std::move(nickname)}};
}

// A text that begins with =, +, -, @, a tab, a carriage return or an apostrophe gets an apostrophe
// in front and is quoted. The reader takes one apostrophe off again, which is why a text with its
// own must get a second. Only the first character counts, so a=b stays as it is.
TEST(CsvTest, TextsASpreadsheetWouldTakeForFormulasAreWrittenAsTextAndNumbersAsNumbers)
{
    // The nickname as the player chose it, and the field as it must stand in the file, with its
    // quotes.
    struct Case {
        std::string nickname;
        std::string field;
    };
    for (Case const& c : std::vector<Case>{
             {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
             {"+1", "\"'+1\""},
             {"-2", "\"'-2\""},
             {"@SUM(A1)", "\"'@SUM(A1)\""},
             {"\t=1+2", "\"'\t=1+2\""},
             {"\r=1+2", "\"'\r=1+2\""},
             {"'quoted", "\"''quoted\""},
             {"a=b", "a=b"},
             {"Zoë", "Zoë"},
         }) {
        std::ostringstream out;
        writeCsvRow(out, followOf(c.nickname), practice::drills());
        // The numbers before it stay numbers, a negative one too.
        EXPECT_EQ(out.str(),
            "1,100,orbhunt,follow,missed,0,0,-400,::up::,,,1000,1970-01-01T00:00:01.000Z,500,0," + c.field + ",,\r\n")
            << c.nickname;
        // Read under a shorter header than the row was written for, with only the columns this
        // test needs.
        std::istringstream in(
            "kind,outcome,wall_ms,period_ms,time_option,nickname\r\nfollow,missed,1,0,0," + c.field + "\r\n");
        EXPECT_EQ(readCsv(in, practice::drills()).at(0).attempt.nickname, c.nickname);
    }
}

// Runs python3 on `script` with `argument`, and returns what it printed.
std::string runPython(std::string const& script, std::string const& argument)
{
    testing::TempFolder folder;
    testing::writeFile(folder / "read.py", script);
    // The argument reaches the shell unquoted, so it must hold no spaces or shell characters.
    // Python's errors are joined to the output, where a failed assertion can show them.
    std::string const command = "python3 " + (folder / "read.py").string() + " " + argument + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

TEST(CsvTest, PythonsCsvModuleReadsTheSameFieldsBack)
{
    std::vector<std::string> const nicknames{"plain", "comma,inside", "\"quoted\"", "line\nbreak", "cr\r\nlf",
        "Zoë ∂ 中", "=1+1", "+1", "-2", "@A1", "\t=x", "\r=x", "'x", ""};
    testing::TempFolder folder;
    {
        // Binary mode keeps the line ends as written, and the end of the block closes the file
        // before Python opens it.
        std::ofstream out(folder / "record.csv", std::ios::binary);
        writeCsvHeader(out);
        for (std::string const& nickname : nicknames)
            writeCsvRow(out, followOf(nickname, "::" + nickname + "::", 7), practice::drills());
    }
    // Each field of each row as hex, so that no character is lost on the way back;
    // and whether every line ends in CRLF.
    std::string const output = runPython(R"(import csv, sys
data = open(sys.argv[1], 'rb').read()
lines = data.split(b'\r\n')
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = csv.reader(f)
    print(len(next(rows)))
    for row in rows:
        print(len(row), int(row[6]), int(row[7]), row[2].encode().hex(), row[8].encode().hex(), row[15].encode().hex())
print('crlf' if data.endswith(b'\r\n') and all(not l.endswith(b'\r') for l in lines) else 'not crlf')
)",
        (folder / "record.csv").string());
    std::istringstream lines(output);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << output;
    EXPECT_EQ(line, "18") << "the header";
    // Does what .encode().hex() does in the script. Without the cast a byte above 0x7f could be a
    // negative char and print as more than two digits.
    auto hex = [](std::string const& text) {
        std::string out;
        char digits[3];
        for (char const c : text) {
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
            out += digits;
        }
        return out;
    };
    // States the writer's marking rule a second time, for the nickname: +1 becomes '+1. The move
    // needs none, since its leading colons keep even ::=1+1:: from beginning like a formula.
    auto asText = [](std::string const& text) {
        return !text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos ? "'" + text
                                                                                                           : text;
    };
    for (std::string const& nickname : nicknames) {
        ASSERT_TRUE(std::getline(lines, line)) << output;
        // The line starts with 18 fields, the reaction 0 and the second time 7. An empty nickname
        // leaves a space at the end of the line, as Python's print does for an empty text.
        EXPECT_EQ(line, "18 0 7 " + hex("orbhunt") + " " + hex("::" + nickname + "::") + " " + hex(asText(nickname)))
            << nickname;
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "crlf");
}

TEST(CsvTest, ExportsOneDrillOrAll)
{
    testing::TempFolder folder;
    Store store = Store::open(folder / "record.sqlite3", practice::drills());
    store.append(store.beginSession("orbhunt", 1), testing::follow(10, 500));
    store.append(store.beginSession("vorlash", 2),
        {.kind = beaterdrill::kHit,
            .outcome = beaterdrill::outcomes::kHits,
            .reactionMs = 900,
            .secondMs = 100,
            .wallMs = 20});
    // No program means every drill. A drill without attempts still gives a header, which reads
    // back as no rows and not as an error.
    for (auto [program, rows] : std::vector<std::pair<std::optional<std::string_view>, std::size_t>>{
             {std::nullopt, 2}, {"vorlash", 1}, {"pellmark", 0}}) {
        std::stringstream csv;
        exportCsv(store, program, csv);
        std::vector<StoredAttempt> const read = readCsv(csv, practice::drills());
        ASSERT_EQ(read.size(), rows);
        for (StoredAttempt const& stored : read)
            EXPECT_TRUE(!program || stored.session.program == *program);
    }
}

TEST(CsvTest, SaysWhereAFileIsWrong)
{
    std::string const header = "kind,outcome,wall_ms,period_ms,time_option,nickname\n";
    struct Case {
        std::string text;
        std::string error;
    };
    for (Case const& c : std::vector<Case>{
             {"", "no header row"},
             {"kind,outcome\n", "no column wall_ms"},
             {header + "follow,followed,12x,0,0,a\n", "line 2: wall_ms is not a number: 12x"},
             {header + "follow,flew,1,0,0,a\n", "line 2: unknown outcome: flew"},
             {header + "follow,followed,1,0,0,a\nfollow,followed,,0,0,b\n", "line 3: wall_ms is empty"},
             {header + "follow,followed,1,0,0,\"open\n", "a quoted field does not end"},
         }) {
        std::istringstream in(c.text);
        try {
            readCsv(in, practice::drills());
            // Reached when readCsv accepted the broken text, which must fail the test rather than
            // pass unseen.
            ADD_FAILURE() << "read " << c.text;
        } catch (CsvError const& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(c.error)) << c.text;
        }
    }
}

} // namespace
} // namespace record
