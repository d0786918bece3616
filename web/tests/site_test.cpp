// The page's routes on a record of two channels on one network, one shown and one
// not: which address answers what, with no socket. Every answer is whole HTML whose
// texts from IRC are escaped, and the figures for scripts are the rows that
// scorebook's CSV holds of the same channel.

#include "catch_description.h"
#include "csv.h"
#include "drill_list.h"
#include "escape.h"
#include "site.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <sstream>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kNetwork[] = "127.0.0.1:6667";
// Stands as a nickname and in the queue; no answer's body may hold it unescaped.
constexpr char kHostile[] = "<img src=x onerror=alert(1)>";
// A fixed time in milliseconds, given to the site as its clock, so that what a page shows does not
// depend on when the test runs.
constexpr std::int64_t kNow = 1'800'000'000'000;

shell::Attempt placed(shell::Attempt attempt, std::string const& channel, std::string const& nickname)
{
    attempt.network = kNetwork;
    attempt.channel = channel;
    attempt.nickname = nickname;
    return attempt;
}

// Seven attempts in two channels, with #team and #plain published. #plain is shown but has no
// attempts, so the community's export equals that of #team. #hidden has an attempt but is not
// shown, so the answers must treat it as unknown.
class SiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        record::Store store = record::Store::open(database, practice::drills());
        record::Session const session = store.beginSession("orbhunt", kNow - 60'000);
        std::vector<shell::Attempt> attempts;
        // Even turns go to the hostile nickname and odd ones to Kai, so each has three follows;
        // Kai's take 410, 430 and 450 ms, which later tests count on.
        for (int i = 0; i < 6; ++i)
            attempts.push_back(placed(
                record::testing::follow(kNow - 50'000 + i * 1000, 400 + i * 10), "#team", i % 2 ? "Kai" : kHostile));
        attempts.push_back(placed(record::testing::follow(kNow - 30'000, 300), "#hidden", "Secret"));
        store.appendAll(session, attempts);
        live.publish({{{.network = kNetwork,
                           .channel = "#team",
                           .drill = "orbhunt",
                           .delay = "0.5 sec",
                           .trainee = "Kai",
                           .queue = {kHostile}},
            {.network = "irc.example.org", .channel = "#plain", .drill = "orbhunt", .delay = "2 sec"}}});
    }

    web::Response get(std::string const& path, std::string const& format = {})
    {
        return site.answer({.method = "GET", .path = path, .format = format});
    }

    // The whole of a download.
    static std::string downloaded(web::Response const& response, record::Store const& store)
    {
        std::string text;
        // next appends to the text and returns true while more is to come, so the call that
        // returns false may still have added the last part.
        while (response.download->next(store, text)) {}
        return text;
    }

    record::testing::TempFolder folder;
    std::filesystem::path const database = folder / "record.sqlite3";
    web::Live live{practice::drills()};
    web::Records records{database, practice::drills()};
    // Declared after the live state and the records it is built from, as members are constructed
    // in this order.
    web::Site site{live, records, practice::drills(), [] { return kNow; }};
};

TEST_F(SiteTest, EachAddressAnswersAsAUserExpects)
{
    // An empty holds asks for nothing in the body, though the checks that nothing hidden or
    // unescaped shows still apply.
    struct Case {
        char const* method;
        std::string path;
        char const* format;
        int status;
        std::vector<std::string> holds;
    };
    // The form that redirects lead to, with the colon and the hash escaped; other spellings of the
    // same channel are answered as well.
    std::string const channel = "/127.0.0.1%3A6667/%23team/";
    // Paths are given undecoded, so the site itself must decode each segment and refuse a bad one.
    // Channel and nickname match whatever their case. A missing final slash gives 308 only for a
    // channel that is shown: #hidden without it gives 404, as an unknown address does, so a
    // redirect does not give the channel away.
    Case const cases[] = {
        {"GET", "/", "", 200, {"The practice community", ">#team</a>", "0.5 sec", "Kai"}},
        {"HEAD", "/", "", 200, {"The practice community"}},
        {"GET", channel, "", 200, {"Standings", "orbhunt (catch)", "Latest attempts", "<svg", "Fastest follow"}},
        {"GET", "/127.0.0.1:6667/%23team/", "", 200, {"Standings"}},
        {"GET", "/127.0.0.1:6667/%23TEAM/", "", 200, {"Standings"}},
        {"GET", "/127.0.0.1:6667/#team/", "", 200, {"Standings"}},
        {"GET", channel + "Kai/", "", 200, {"Personal bests", "beside the", "Kai <span", "Follows succeeded"}},
        {"GET", channel + "kAI/", "", 200, {"Personal bests"}},
        {"GET", channel + web::pathSegment(kHostile) + "/", "", 200, {"&lt;img src=x onerror=alert(1)&gt;"}},
        {"GET", "/127.0.0.1:6667/%23team", "", 308, {}},
        {"GET", "/127.0.0.1:6667/%23hidden/", "", 404, {"Not found"}},
        {"GET", "/127.0.0.1:6667/%23hidden", "", 404, {}},
        {"GET", "/127.0.0.1:6667/%23hidden/Secret/", "", 404, {}},
        {"GET", "/127.0.0.1:6667/%23hidden/", "csv", 404, {}},
        {"GET", channel + "Nobody/", "", 404, {}},
        {"GET", "/127.0.0.1:6668/%23team/", "", 404, {}},
        {"GET", channel + "Kai/more/", "", 404, {}},
        {"GET", "/elsewhere/", "", 404, {}},
        // A network on IRC's own port is named without it, as the community's page links it.
        {"GET", "/", "", 200, {"href=\"/irc.example.org/%23plain/\""}},
        {"GET", "/irc.example.org/%23plain/", "", 200, {"Standings"}},
        {"GET", "/irc.example.org/%23plain", "", 308, {}},
        {"GET", "/irc.example.org/", "", 404, {}},
        {"GET", channel, "xml", 400, {}},
        {"POST", "/", "", 405, {}},
        {"PUT", channel, "", 405, {}},
        {"DELETE", channel, "", 405, {}},
        {"OPTIONS", "/", "", 405, {}},
        // No path reaches the file system: the page's own files are its own.
        {"GET", "/page/team.css", "", 200, {"--accent"}},
        {"GET", "/page/team.js", "", 200, {"EventSource"}},
        {"GET", "/page/../../etc/passwd", "", 404, {}},
        {"GET", "/page/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", "", 404, {}},
        {"GET", "/../../etc/passwd", "", 404, {}},
        {"GET", "/%2e%2e/%2e%2e/etc/passwd", "", 404, {}},
        {"GET", "/page/", "", 404, {}},
        {"GET", "//", "", 404, {}},
        {"GET", "/a%zz/", "", 404, {}},
        {"GET", "/127.0.0.1:6667/%23te%00am/", "", 404, {}},
        {"GET", "relative", "", 404, {}},
    };
    for (Case const& each : cases) {
        web::Response const response = site.answer({.method = each.method, .path = each.path, .format = each.format});
        EXPECT_EQ(response.status, each.status) << each.method << " " << each.path << "?" << each.format;
        for (std::string const& part : each.holds)
            EXPECT_THAT(response.body, HasSubstr(part)) << each.path;
        EXPECT_THAT(response.body, Not(HasSubstr("Secret"))) << each.path;
        EXPECT_THAT(response.body, Not(HasSubstr("#hidden"))) << each.path;
        EXPECT_THAT(response.body, Not(HasSubstr(kHostile))) << each.path;
    }
    // The redirect keeps the format asked for, or a script would be sent on to the HTML page.
    web::Response const moved = get("/127.0.0.1:6667/%23team", "csv");
    ASSERT_EQ(moved.headers.size(), 1u);
    EXPECT_EQ(moved.headers[0], (std::pair<std::string, std::string>("Location", channel + "?format=csv")));
    web::Response const refused = site.answer({.method = "POST", .path = "/"});
    ASSERT_EQ(refused.headers.size(), 1u);
    EXPECT_EQ(refused.headers[0], (std::pair<std::string, std::string>("Allow", "GET, HEAD")));
}

// A trainee's page has the coach's advice at each drill, from their own attempts there.
TEST_F(SiteTest, ATraineesPageTellsTheirWeakestMoveAndTheirsAlone)
{
    {
        // In a scope of its own, so the store is destroyed before the pages are read.
        record::Store store = record::Store::open(database, practice::drills());
        std::vector<shell::Attempt> attempts;
        // Twenty misses at one move and twenty successes at the helper's own, each success 50 ms
        // after its miss, so the two alternate in time. That makes 20 of 40, the 50% that the pace
        // advice names.
        for (int i = 0; i < 20; ++i) {
            shell::Attempt missed = record::testing::follow(kNow - 20'000 + i * 100, 900, false);
            missed.move = "::loop the loop::";
            attempts.push_back(placed(missed, "#team", "Mira"));
            attempts.push_back(placed(record::testing::follow(kNow - 19'950 + i * 100, 500), "#team", "Mira"));
        }
        store.appendAll(store.beginSession("orbhunt", kNow - 21'000), attempts);
    }
    std::string const channel = "/127.0.0.1%3A6667/%23team/";
    std::string const mira = get(channel + "Mira/").body;
    // A move that never went wrong is no weak spot.
    EXPECT_THAT(
        mira, HasSubstr("<h3>Coach</h3><p>Weakest moves: ::loop the loop:: (0 of 20 followed, mostly wrong).</p>"));
    // The 2 sec comes from the attempts, not from the 0.5 sec at which the channel is published.
    EXPECT_THAT(mira, HasSubstr("Pace: 2.5 sec, one delay longer, as only 20 of 40 were followed at 2 sec (50%)."));
    EXPECT_THAT(mira, HasSubstr("<th scope=\"row\">::loop the loop::</th><td>20</td><td>0%</td>"));
    // Kai's three follows are too few to tell, and Mira's are not Kai's.
    std::string const kai = get(channel + "Kai/").body;
    EXPECT_THAT(kai, HasSubstr("Weakest moves: not enough yet (3 follows; 10 at a move are needed)."));
    EXPECT_THAT(kai, Not(HasSubstr("::loop the loop::</th><td>20")));
}

TEST_F(SiteTest, TheFiguresForScriptsAreScorebooksRowsOfTheSamePlace)
{
    record::Store const store = record::Store::openToRead(database, practice::drills());
    std::ostringstream all;
    record::exportCsv(store, std::nullopt, all);
    std::istringstream lines(all.str());
    std::string expected;
    // getline takes off the line feed but not the carriage return, so rows are matched with \r at
    // the end. The line of column names passes because expected is still empty.
    for (std::string line; std::getline(lines, line);)
        if (expected.empty() || line.ends_with(",127.0.0.1:6667,#team\r"))
            expected += line + "\n";

    web::Response const csv = get("/127.0.0.1:6667/%23team/", "csv");
    ASSERT_EQ(csv.status, 200);
    EXPECT_THAT(csv.contentType, HasSubstr("text/csv"));
    EXPECT_EQ(downloaded(csv, store), expected);
    // The community's are those of every shown channel; a trainee's, theirs alone.
    EXPECT_EQ(downloaded(get("/", "csv"), store), expected);
    // The address says kai where the record says Kai. Four lines are the column names and Kai's
    // three follows.
    std::string const kai = downloaded(get("/127.0.0.1:6667/%23team/kai/", "csv"), store);
    EXPECT_EQ(std::count(kai.begin(), kai.end(), '\n'), 4);

    std::string const json = downloaded(get("/127.0.0.1:6667/%23team/", "json"), store);
    EXPECT_TRUE(json.starts_with("[\n{\"session\":")) << json;
    EXPECT_TRUE(json.ends_with("}\n]\n")) << json;
    // The opening bracket, six rows and the closing bracket, each on its own line: 1 + 6 + 1 = 8.
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 8);
    EXPECT_THAT(json, HasSubstr("\"nickname\":\"\\u003cimg src=x onerror=alert(1)\\u003e\""));
    // Kai's first follow: the second turn of the loop in SetUp gives 400 + 1 * 10 = 410.
    EXPECT_THAT(json, HasSubstr("\"kind\":\"follow\",\"outcome\":\"followed\",\"success\":1,\"reaction_ms\":410,"));
    EXPECT_THAT(json, Not(HasSubstr("Secret")));
}

TEST_F(SiteTest, ADownloadGoesPartByPartAndEndsWithWhatWasStoredWhenItBegan)
{
    std::string text;
    // Built directly, because the test has to store something between two parts, which
    // downloaded() leaves no room for.
    web::Export download(web::Format::Csv, {{.place = record::Place{kNetwork, "#team"}}}, practice::drills());
    record::Store store = record::Store::openToRead(database, practice::drills());
    // The export is given no store until this first call, so its end can be fixed no earlier than
    // here. The call must leave more to come, or the attempt stored next would prove nothing.
    ASSERT_TRUE(download.next(store, text));
    store.append(store.beginSession("orbhunt", kNow), placed(record::testing::follow(kNow, 500), "#team", "Late"));
    while (download.next(store, text)) {}
    EXPECT_THAT(text, Not(HasSubstr("Late")));
    // The column names and the six follows from SetUp, without the late one: 1 + 6 = 7.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
}

TEST_F(SiteTest, WithoutARecordYetThePagesShowTheChannelsAsTheyAreNow)
{
    // No such file exists in the folder, while the live state still has #team published.
    web::Records none{folder / "missing.sqlite3", practice::drills()};
    web::Site empty{live, none, practice::drills(), [] { return kNow; }};
    EXPECT_EQ(empty.answer({.method = "GET", .path = "/"}).status, 200);
    web::Response const channel = empty.answer({.method = "GET", .path = "/127.0.0.1:6667/%23team/"});
    EXPECT_EQ(channel.status, 200);
    EXPECT_THAT(channel.body, HasSubstr("No attempts here yet."));
    // Kai is the trainee in the live state, but without attempts in a record that nickname has no
    // page.
    EXPECT_EQ(empty.answer({.method = "GET", .path = "/127.0.0.1:6667/%23team/Kai/"}).status, 404);
}

TEST_F(SiteTest, ARecordThatCannotBeReadIsSaidOnceAndAnswered503)
{
    std::vector<std::string> said;
    // A source that throws whenever it is asked, so the failure needs no damaged file on disk.
    web::Records broken{database, practice::drills(), [](std::atomic<bool> const*) -> std::unique_ptr<record::Backend> {
                            throw record::StoreError(record::Fault::Damaged, "the record is damaged");
                        }};
    web::Site failing{live, broken, practice::drills(), [] { return kNow; },
        [&said](std::string const& line) { said.push_back(line); }};
    // Three failures in a row, for which the list below may hold one line only.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(failing.answer({.method = "GET", .path = "/127.0.0.1:6667/%23team/"}).status, 503);
    EXPECT_THAT(said, ::testing::ElementsAre("the team page cannot read the record: the record is damaged"));
}

} // namespace
