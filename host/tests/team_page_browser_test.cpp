// The team page in a real browser, as a user sees it: drillhost in two channels on a
// real ngIRCd with the page on, a record that already holds weeks of practice (one
// trainee under a nickname of markup), and a trainee playing while the page is open.
// With PRACTICE_TEAM_PAGE_PICTURE set, the channel's page is pictured there.

#include "drill_list.h"
#include "sample.h"
#include "testing/browser.h"
#include "testing/irc_server.h"
#include "testing/irc_trainee.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <cstdlib>
#include <regex>

namespace {

using net::testing::IrcServer;
using net::testing::IrcTrainee;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using web::testing::Browser;

constexpr char kHostile[] = "<img src=x onerror=alert(1)>";

// The text of a PRIVMSG from the bot to `channel`, or empty.
std::string botSaid(std::string const& line, std::string const& channel)
{
    std::string const marker = " PRIVMSG " + channel + " :";
    std::size_t const at = line.find(marker);
    if (!line.starts_with(":Practice!") || at == std::string::npos)
        return {};
    return line.substr(at + marker.size());
}

class TeamPageBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IrcServer::available())
            GTEST_SKIP() << "ngircd is not installed; ./practice test installs it";
        if (!Browser::executable())
            GTEST_SKIP() << "chromium is not installed; ./practice test installs it";
        ASSERT_TRUE(server.start()) << server.error();
        network = "127.0.0.1:" + std::to_string(server.port());
        seedRecord();
        ASSERT_TRUE(alice.join(server.port(), "Alice", "#one"));
        ASSERT_TRUE(alice.unthrottle(server.oper().name, server.oper().password));
        host.setProcessChannelMode(QProcess::SeparateChannels);
        host.start(PRACTICE_DRILLHOST,
            {"--record-folder", folder.path(), "--web", "127.0.0.1:0", QString::fromStdString(server.url("#one")),
                QString::fromStdString(server.url("#two"))});
        ASSERT_TRUE(host.waitForStarted(IrcTrainee::kWaitMs));
        std::smatch found;
        ASSERT_TRUE(net::testing::waitUntil([&] {
            log += host.readAllStandardError().toStdString();
            return std::regex_search(log, found, std::regex("serving the team page on (http://[0-9.:]+/)"));
        })) << log;
        page = found[1];
        ASSERT_TRUE(alice.waitForLine([](std::string const& line) {
            return line.starts_with(":Practice!") && line.find(" JOIN ") != std::string::npos;
        }));
        std::string error;
        ASSERT_TRUE(browser.start(error)) << error;
    }

    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            host.terminate();
            if (!host.waitForFinished(IrcTrainee::kWaitMs)) {
                host.kill();
                host.waitForFinished();
            }
        }
        server.stop();
    }

    // Weeks of practice in #one by four trainees, one of them named in markup, on
    // the network as the host will name it.
    void seedRecord()
    {
        record::Store store = record::Store::open(
            std::filesystem::path(folder.path().toStdString()) / "record.sqlite3", practice::drills());
        auto const now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        record::fillSample(
            store, 8000, now - 3'600'000, 80, practice::drills(), {.networks = 1, .channels = 1, .trainees = 4});
        record::sqlite::Statement place =
            store.connection().prepare("UPDATE attempts SET network = ?1, channel = '#one'");
        place.bind(1, std::string_view(network)).run();
        record::sqlite::Statement named =
            store.connection().prepare("UPDATE attempts SET nickname = ?1 WHERE nickname = 'Mira'");
        named.bind(1, std::string_view(kHostile)).run();
    }

    std::string channelPage() const { return page + "127.0.0.1%3A" + std::to_string(server.port()) + "/%23one/"; }

    // Alice plays orbhunt in #one: three follows and a catch.
    void play()
    {
        alice.say("!start");
        for (int follow = 0; follow < 3; ++follow) {
            std::string move;
            ASSERT_TRUE(alice.waitForLine([&move](std::string const& line) {
                move = botSaid(line, "#one");
                return move.starts_with("(Wisket)::");
            }));
            alice.say(move.substr(std::string("(Wisket)").size()));
        }
        alice.say("::catches::");
        ASSERT_TRUE(alice.waitForMessage("Practice", "------ CATCHES ------"));
    }

    IrcServer server;
    IrcTrainee alice;
    QTemporaryDir folder;
    QProcess host;
    Browser browser;
    std::string network;
    std::string page;
    std::string log;
};

TEST_F(TeamPageBrowserTest, TheChannelsPageShowsTheRecordAndEachNewAttemptAsAUserWouldSeeIt)
{
    alice.say("!drill orbhunt");
    ASSERT_TRUE(alice.waitForMessage("Practice", "The drill is orbhunt now."));
    alice.say("!train");
    ASSERT_TRUE(alice.waitForMessage("Practice", "Alice trains at orbhunt now."));
    alice.say("!delay 0.5");
    ASSERT_TRUE(alice.waitForMessage("Practice", "Delay: 0.5 sec."));

    // The community: both channels, and who trains where.
    ASSERT_TRUE(browser.open(page));
    EXPECT_EQ(browser.evaluate("document.querySelectorAll('tr[data-channel]').length").toInt(), 2);
    EXPECT_TRUE(
        browser.waitFor("document.querySelector('tr[data-channel=\"#one\"] td.trainee').textContent === 'Alice'"));

    ASSERT_TRUE(browser.open(channelPage()));
    // The standings of every best and a chart with its table, for every drill played.
    EXPECT_EQ(
        browser.evaluate("document.querySelector('h1').textContent").toString().toStdString(), "#one on " + network);
    EXPECT_GE(browser.evaluate("document.querySelectorAll('.standings table').length").toInt(), 4);
    EXPECT_GE(browser.evaluate("document.querySelectorAll('.standings tbody tr').length").toInt(), 4);
    EXPECT_GE(browser.evaluate("document.querySelectorAll('svg.chart rect').length").toInt(), 10);
    EXPECT_EQ(browser
                  .evaluate("[...document.querySelectorAll('svg.chart')].every((chart) => "
                            "chart.closest('.days').querySelector('table caption'))")
                  .toBool(),
        true);

    // The trainee named in markup is text: no element or script of theirs is there.
    EXPECT_TRUE(browser
                    .evaluate(std::string("[...document.querySelectorAll('a')].some((a) => a.textContent === '") +
                        kHostile + "')")
                    .toBool());
    EXPECT_EQ(browser.evaluate("document.querySelectorAll('img, [onerror]').length").toInt(), 0);
    EXPECT_EQ(browser.evaluate("[...document.scripts].map((s) => s.src.replace(location.origin, '')).join()")
                  .toString()
                  .toStdString(),
        "/page/team.js");

    // Tab reaches every table and every link.
    browser.evaluate("document.querySelectorAll('a[href], .scroll').length");
    int const targets = browser.evaluate("document.querySelectorAll('a[href], .scroll').length").toInt();
    for (int press = 0; press < targets + 5; ++press) {
        browser.pressTab();
        browser.evaluate("document.activeElement.dataset.reached = 'yes'");
    }
    EXPECT_EQ(browser
                  .evaluate("[...document.querySelectorAll('a[href], .scroll')].filter((e) => "
                            "e.dataset.reached !== 'yes').map((e) => e.outerHTML.slice(0, 80)).join(' | ')")
                  .toString()
                  .toStdString(),
        "");
    EXPECT_EQ(browser.evaluate("document.querySelectorAll('table').length").toInt(),
        browser
            .evaluate("[...document.querySelectorAll('table')].filter((t) => "
                      "t.closest('.scroll').dataset.reached === 'yes').length")
            .toInt());

    // An attempt made while the page is open appears without a reload.
    ASSERT_TRUE(browser.waitFor("document.body.dataset.live === 'open'"));
    browser.evaluate("window.sameDocument = true");
    play();
    EXPECT_TRUE(browser.waitFor("[...document.querySelectorAll('#latest tbody tr')].some((row) => "
                                "row.cells[1].textContent === 'Alice' && row.cells[4].textContent === 'caught')"));
    EXPECT_TRUE(browser.evaluate("window.sameDocument === true").toBool());
    EXPECT_EQ(browser.evaluate("document.getElementById('now-trainee').textContent").toString(), "Alice");

    if (char const* picture = std::getenv("PRACTICE_TEAM_PAGE_PICTURE"); picture && *picture) {
        // Focus as the keyboard leaves it, on the first of the standings.
        browser.evaluate("document.querySelector('.standings a').focus(); window.scrollTo(0, 0)");
        EXPECT_TRUE(browser.screenshot(picture));
    }
    EXPECT_THAT(browser.errors(), IsEmpty());
}

} // namespace
