/*
 * Drives a real ScorebookWindow over records written to a temporary folder, and checks what the
 * player sees, what a screen reader is told and where the Tab key goes. The clock is set first,
 * then show() starts the first reading, and the test waits for shown() before it looks at a
 * widget, because the record is read on another thread. Later steps work the same way: trigger an
 * action or choose an entry, wait for shown() or exported(), then look. Widgets are found by their
 * object names, so a name changed in the window breaks these tests.
 */
#include "attempt_model.h"
#include "beater_description.h"
#include "catch_description.h"
#include "csv.h"
#include "drill_list.h"
#include "qt/announcer.h"
#include "qt/testing/accessible.h"
#include "qt/testing/widgets.h"
#include "sample.h"
#include "scorebook_window.h"
#include "settings.h"
#include "tests/temp_folder.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <gmock/gmock.h>

#include <fstream>

namespace scorebook {
namespace {

using namespace std::chrono_literals;
using record::Day;
using shell::Attempt;
using shell::qt::testing::findWidget;

// Fixed days, which the tests pair with a clock set to noon of the Thursday, so all of them lie
// within the 12 weeks the window shows at first.
constexpr Day kMonday = 2026y / 3 / 9;
constexpr Day kWednesday = 2026y / 3 / 11;
constexpr Day kThursday = 2026y / 3 / 12;

// Counts from local midnight, so the days expected do not depend on the time zone of the machine.
// For 20:01 it adds (72 000 + 60) * 1000 = 72 060 000 ms.
std::int64_t at(Day day, int hour, int minute = 0)
{
    return record::startOfLocalDay(day) + (hour * 3600 + minute * 60) * std::int64_t{1000};
}

// The charts place a day's point at its noon.
qreal noonOf(Day day)
{
    return static_cast<qreal>(at(day, 12));
}

// The sign of `spareMs` decides the outcome: 300 is a hit, 0 still is, and -150 is a miss. The
// nickname has a comma and quotes, which the CSV export must quote to read back the same.
Attempt hit(std::int64_t wallMs, int reactionMs, int spareMs)
{
    return {.kind = beaterdrill::kHit,
        .outcome = spareMs >= 0 ? beaterdrill::outcomes::kHits : beaterdrill::outcomes::kMisses,
        .reactionMs = reactionMs,
        .secondMs = spareMs,
        .wallMs = wallMs,
        .periodMs = 1500,
        .nickname = "Kai, \"the beater\""};
}

// Nine attempts over three sessions, and a window on them. The window is a member, so it is built
// before SetUp writes the record; that works because it first reads when it is shown.
class ScorebookWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        record::Store store = record::Store::open(places.database, practice::drills());
        // Each call is one session. `written` keeps the attempts in the order they are stored, for
        // the export to be compared with.
        auto add = [&](std::string_view program, std::int64_t startedMs, std::vector<Attempt> const& attempts) {
            record::Session const session = store.beginSession(program, startedMs);
            for (Attempt const& attempt : attempts) {
                store.append(session, attempt);
                written.push_back(attempt);
            }
        };
        using record::testing::follow;
        // Monday's follows have a median of (600 + 700) / 2 = 650 ms, with the failed 900 counted
        // in, and 3 of 4 succeed, which is 75%. The catch counts in neither figure.
        add("orbhunt", at(kMonday, 20),
            {follow(at(kMonday, 20, 1), 500), follow(at(kMonday, 20, 2), 700), follow(at(kMonday, 20, 3), 600),
                follow(at(kMonday, 20, 4), 900, false),
                {.kind = catchdrill::kCatch,
                    .outcome = catchdrill::outcomes::kCaught,
                    .streak = 5,
                    .wallMs = at(kMonday, 20, 5)}});
        // One hit and one miss: a median of 1100 ms and a success rate of 50%.
        add("vorlash", at(kWednesday, 9),
            {hit(at(kWednesday, 9, 1), 1200, 300), hit(at(kWednesday, 9, 2), 1000, -150)});
        // Two follows that both succeed; 400 and 801 give a median of 600.5, which shows that
        // halves are kept.
        add("orbhunt", at(kThursday, 8), {follow(at(kThursday, 8, 1), 400), follow(at(kThursday, 8, 2), 801)});
    }

    void showWindow()
    {
        // Set before show(), which starts the reading that uses it.
        window.wallMs = [] { return at(kThursday, 12); };
        // Made before the window is shown, so the signal cannot be missed. The 30 seconds are a
        // limit for slow machines, not a time the reading is expected to take.
        QSignalSpy shown(&window, &ScorebookWindow::shown);
        window.show();
        ASSERT_TRUE(shown.wait(30'000));
    }

    QWidget* tab(char const* program) const { return findWidget<QWidget>(&window, program); }
    QList<QPointF> pointsOf(char const* program, char const* series) const
    {
        QChart* chart = findWidget<QChartView>(tab(program), "chart")->chart();
        // A series is known by its object name, and the cast relies on the one named being a line
        // series.
        for (QAbstractSeries* each : chart->series())
            if (each->objectName() == series)
                return static_cast<QLineSeries*>(each)->points();
        // An empty list is also what a drill without attempts gives, so a series that is not there
        // has to fail on its own account.
        ADD_FAILURE() << "no series " << series;
        return {};
    }
    // The labels are numbered from 0 within each drill's tab: best0, best1 and so on.
    QString bestOf(char const* program, int index) const
    {
        return findWidget<QLabel>(tab(program), QString("best%1").arg(index).toUtf8().constData())->text();
    }
    QAction* action(char const* name) const { return findWidget<QAction>(&window, name); }

    // The window is declared last and so destroyed first, with its loader and its watcher, before
    // the folder it reads from is removed.
    record::testing::TempFolder folder;
    record::Places const places = record::Places::inside(folder.path());
    std::vector<Attempt> written;
    ScorebookWindow window{places};
};

TEST_F(ScorebookWidgetTest, ChartsTheMedianAndSuccessRateOfEachDay)
{
    showWindow();
    // One point for each day with follows, none for the days between: Monday's 650 and Thursday's
    // 600.5.
    EXPECT_EQ(pointsOf("orbhunt", "reaction"), (QList<QPointF>{{noonOf(kMonday), 650}, {noonOf(kThursday), 600.5}}));
    EXPECT_EQ(pointsOf("orbhunt", "success"), (QList<QPointF>{{noonOf(kMonday), 75}, {noonOf(kThursday), 100}}));
    EXPECT_EQ(pointsOf("vorlash", "reaction"), (QList<QPointF>{{noonOf(kWednesday), 1100}}));
    EXPECT_EQ(pointsOf("vorlash", "success"), (QList<QPointF>{{noonOf(kWednesday), 50}}));
    // A drill without attempts still has its series, with no points in it.
    EXPECT_TRUE(pointsOf("wardhold", "reaction").isEmpty());
    EXPECT_THAT(findWidget<QChartView>(tab("orbhunt"), "chart")->accessibleDescription().toStdString(),
        ::testing::HasSubstr("Latest, 2026-03-12: median 600.5 ms, 100% of 2."));
}

TEST_F(ScorebookWidgetTest, ShowsThePersonalBestsAndTheSessionBesideTheUsual)
{
    showWindow();
    // Thursday's 400 ms beats Monday's best of 500.
    EXPECT_EQ(bestOf("orbhunt", 0), "400 ms  (2026-03-12)");
    EXPECT_EQ(bestOf("orbhunt", 1), "5  (2026-03-09)");
    // Both vorlash figures come from its one hit; the attempt at 1000 ms missed.
    EXPECT_EQ(bestOf("vorlash", 0), "1200 ms  (2026-03-11)");
    EXPECT_EQ(bestOf("vorlash", 1), "300 ms  (2026-03-11)");
    EXPECT_EQ(bestOf("pellmark", 0), "-");

    auto* session = findWidget<QTableWidget>(tab("orbhunt"), "session");
    ASSERT_EQ(session->rowCount(), 5);
    // A row as the player reads it: its header, the latest session, and the usual.
    auto row = [&](int r) {
        return std::vector<std::string>{session->verticalHeaderItem(r)->text().toStdString(),
            session->item(r, 0)->text().toStdString(), session->item(r, 1)->text().toStdString()};
    };
    // The usual comes from the sessions before the latest, here Monday's alone: 4 follows. With
    // Thursday's 2 counted in, it would be 3 a session.
    EXPECT_EQ(row(0), (std::vector<std::string>{"Follows", "2", "4 a session"}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"Follows succeeded", "100%", "75%"}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"Median reaction", "600.5 ms", "650 ms"}));
    EXPECT_EQ(row(3), (std::vector<std::string>{"Catches", "0", "1 a session"}));

    auto* attempts = findWidget<QTableView>(tab("orbhunt"), "attempts");
    // Monday's five and Thursday's two; the vorlash attempts are on another tab.
    ASSERT_EQ(attempts->model()->rowCount(), 7);
    // The newest attempt comes first, so row 0 is Thursday's last follow and row 2 is Monday's
    // last attempt, the catch.
    EXPECT_EQ(attempts->model()->index(0, 3).data().toString(), "801 ms");
    EXPECT_EQ(attempts->model()->index(2, 4).data().toString(), "streak 5");
}

TEST_F(ScorebookWidgetTest, ExportsTheRecordToCsvThatReadsBackIntoTheSameAttempts)
{
    showWindow();
    std::filesystem::path const target = folder / "export.csv";
    // Answers in place of the file dialog, which would wait for a player. The second export below
    // uses the same answer.
    window.askExportPath = [&](QString const& suggestion) {
        EXPECT_TRUE(suggestion.contains("practice-record")) << suggestion.toStdString();
        return QString::fromStdString(target.string());
    };
    QSignalSpy exported(&window, &ScorebookWindow::exported);
    action("exportAll")->trigger();
    ASSERT_TRUE(exported.wait(30'000));
    std::ifstream in(target);
    // Read back with the same drills the record was opened with, and compared attempt by attempt,
    // in the order written.
    std::vector<record::StoredAttempt> const read = record::readCsv(in, practice::drills());
    std::vector<Attempt> attempts;
    for (record::StoredAttempt const& stored : read)
        attempts.push_back(stored.attempt);
    EXPECT_EQ(attempts, written);

    // One drill's export holds that drill's attempts only.
    findWidget<QTabWidget>(&window, "drills")->setCurrentWidget(tab("vorlash"));
    // Exports the drill whose tab is current, so the tab has to be chosen before the action is
    // triggered.
    action("exportDrill")->trigger();
    ASSERT_TRUE(exported.wait(30'000));
    std::ifstream drill(target);
    // Two attempts and not eleven: the second export replaces the file of the first.
    EXPECT_EQ(record::readCsv(drill, practice::drills()).size(), 2u);
}

TEST_F(ScorebookWidgetTest, FollowsADrillThatRecordsWhileTheWindowIsOpen)
{
    showWindow();
    auto* attempts = findWidget<QTableView>(tab("orbhunt"), "attempts");
    ASSERT_EQ(attempts->model()->rowCount(), 7);
    // Made after the first reading, so it hears only those that follow.
    QSignalSpy shown(&window, &ScorebookWindow::shown);
    {
        // A store of its own, opened as a drill would open it; the window is told nothing
        // directly. The wait below is a loop because a reading may be shown that does not have the
        // new attempt yet.
        record::Store drill = record::Store::open(places.database, practice::drills());
        record::Session const session = drill.beginSession("orbhunt", at(kThursday, 11));
        drill.append(session, record::testing::follow(at(kThursday, 11, 1), 333));
    }
    // Another program's commit wakes the window through the file system.
    while (attempts->model()->rowCount() == 7)
        ASSERT_TRUE(shown.wait(30'000));
    EXPECT_EQ(attempts->model()->index(0, 3).data().toString(), "333 ms");
    // The new 333 ms also takes the place of the 400 ms best, so the bests are read again along
    // with the table.
    EXPECT_EQ(bestOf("orbhunt", 0), "333 ms  (2026-03-12)");
}

TEST_F(ScorebookWidgetTest, ClearsTheRecordOnlyWhenThePlayerConfirms)
{
    showWindow();
    QSignalSpy shown(&window, &ScorebookWindow::shown);
    window.confirmClear = [] { return false; };
    action("clear")->trigger();
    // All nine, 5 + 2 + 2, are still there. The count comes from a store opened afresh, so it
    // tells what the file holds and not what the window shows.
    EXPECT_EQ(record::Store::open(places.database, practice::drills()).count(), 9);

    window.confirmClear = [] { return true; };
    action("clear")->trigger();
    // The pages are looked at only after the record has been read again, since shown() tells when
    // they match it.
    ASSERT_TRUE(shown.wait(30'000));
    EXPECT_EQ(record::Store::open(places.database, practice::drills()).count(), 0);
    EXPECT_EQ(findWidget<QTableView>(tab("orbhunt"), "attempts")->model()->rowCount(), 0);
    EXPECT_EQ(bestOf("orbhunt", 0), "-");
    EXPECT_THAT(window.statusText().toStdString(), ::testing::HasSubstr("0 attempts in the record"));
}

TEST_F(ScorebookWidgetTest, TurnsRecordingOffAndSaysWhyRecordingIsOff)
{
    // Written before the window is shown, so the first reading finds the note.
    record::writeOffNote(places.offNote, {"wardhold", at(kThursday, 9), "the disk that holds \"x\" is full"});
    showWindow();
    EXPECT_THAT(window.statusText().toStdString(),
        ::testing::HasSubstr("Recording is off in wardhold since 2026-03-12 09:00:00 because the disk"));
    QAction* recording = action("recording");
    // The note tells of a drill that could not write; the player's own setting is still on, and
    // that is what the action shows.
    EXPECT_TRUE(recording->isChecked());
    QSignalSpy shown(&window, &ScorebookWindow::shown);
    // The action is checked, so triggering it turns the setting off.
    recording->trigger();
    ASSERT_TRUE(shown.wait(30'000));
    // Read from the settings file, which is where the drills' setting is kept, and not from the
    // action.
    EXPECT_FALSE(record::recordingEnabled(places.settings));
    // The player's own choice is now given as the reason, in place of the disk.
    EXPECT_THAT(window.statusText().toStdString(), ::testing::HasSubstr("Recording is off: you turned it off"));
}

TEST_F(ScorebookWidgetTest, EveryControlHasANameForScreenReaders)
{
    showWindow();
    for (char const* name : {"weeks", "drills", "status"})
        EXPECT_FALSE(findWidget<QWidget>(&window, name)->accessibleName().isEmpty()) << name;
    // Looked for in a drill with no attempts, so the names do not depend on there being anything
    // to show.
    for (char const* name : {"chart", "session", "attempts"})
        EXPECT_FALSE(findWidget<QWidget>(tab("wardhold"), name)->accessibleName().isEmpty()) << name;
    EXPECT_TRUE(findWidget<QLabel>(tab("wardhold"), "best1")->accessibleName().startsWith("Fastest block, "));
}

// What a screen reader reads of each control, through its accessible object.
TEST_F(ScorebookWidgetTest, AScreenReaderReadsEachControlWithItsValue)
{
    showWindow();
    using shell::qt::testing::accessibleOf;
    // Asks for the cell through the table's accessible interface, as a screen reader does, and not
    // through the model.
    auto cell = [](QWidget* table, int row, int column) {
        return accessibleOf(table)->tableInterface()->cellAt(row, column)->text(QAccessible::Name);
    };
    auto* status = findWidget<QLabel>(&window, "status");
    auto* session = findWidget<QWidget>(tab("orbhunt"), "session");
    auto* attempts = findWidget<QWidget>(tab("orbhunt"), "attempts");
    // Gathered first and compared below, so one wrong name does not hide the others. A best shown
    // as "400 ms  (2026-03-12)" is read with its caption and with the day in words, and a cell is
    // read with its column, and in the session table with its row as well.
    struct Read {
        char const* what;
        QString read;
        QString wanted;
    } const reads[] = {
        {"a best with its value and day",
            accessibleOf(findWidget<QLabel>(tab("orbhunt"), "best0"))->text(QAccessible::Name),
            "Fastest follow, 400 ms, on 12 March"},
        {"a best of no unit", accessibleOf(findWidget<QLabel>(tab("orbhunt"), "best1"))->text(QAccessible::Name),
            "Longest catch streak, 5, on 9 March"},
        {"no best yet", accessibleOf(findWidget<QLabel>(tab("pellmark"), "best0"))->text(QAccessible::Name),
            "Fastest scoring attack, none yet"},
        {"the status", accessibleOf(status)->text(QAccessible::Name), window.statusText()},
        {"the weeks shown", accessibleOf(findWidget<QComboBox>(&window, "weeks"))->text(QAccessible::Name),
            "the last 12 weeks"},
        {"the label the weeks are read by",
            accessibleOf(findWidget<QComboBox>(&window, "weeks"))
                ->relations(QAccessible::Label)
                .value(0)
                .first->text(QAccessible::Name),
            "Show: the last 12 weeks"},
        {"a best labelled by its group alone, so its caption is not read before its name",
            accessibleOf(findWidget<QLabel>(tab("orbhunt"), "best0"))
                ->relations(QAccessible::Label)
                .value(0)
                .first->text(QAccessible::Name),
            "Personal bests"},
        {"a session cell", cell(session, 1, 1), "Follows succeeded, usual: 75%"},
        {"an attempt cell", cell(attempts, 0, 3), "Reaction: 801 ms"},
    };
    for (Read const& read : reads)
        EXPECT_EQ(read.read, read.wanted) << read.what;
}

TEST_F(ScorebookWidgetTest, TabReachesTheBestsAndLeavesTheTables)
{
    showWindow();
    QWidget* page = tab("orbhunt");
    // The page has to be the current one, since hidden widgets are passed over when the focus
    // moves.
    findWidget<QTabWidget>(&window, "drills")->setCurrentWidget(page);
    // Puts the focus on `name`, sends the key there and gives the name of the widget that has the
    // focus afterwards. Backtab is sent with Shift, as a keyboard sends it.
    auto tabFrom = [&](char const* name, Qt::Key key) {
        QWidget* from = findWidget<QWidget>(page, name);
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        return window.focusWidget() ? window.focusWidget()->objectName() : QString();
    };
    // A table that took Tab to go from cell to cell would keep the focus, and its own name would
    // come back in the checks below.
    EXPECT_EQ(tabFrom("best0", Qt::Key_Tab), "best1");
    // The coach's advice and its table of spots stand between the session and the
    // latest attempts.
    EXPECT_EQ(tabFrom("session", Qt::Key_Tab), "advice");
    EXPECT_EQ(tabFrom("advice", Qt::Key_Tab), "spots");
    EXPECT_EQ(tabFrom("spots", Qt::Key_Tab), "attempts");
    EXPECT_EQ(tabFrom("attempts", Qt::Key_Backtab), "spots");
}

// A screen reader that hears a table's scroll bar move asks where the bar and each
// of its ancestors stand.
TEST_F(ScorebookWidgetTest, TheTablesScrollBarsHaveAPlaceInTheAccessibleTree)
{
    showWindow();
    for (char const* table : {"session", "spots", "attempts"}) {
        // Both bars of each table are tried, whether or not the table is long or wide enough to
        // scroll.
        auto* view = findWidget<QAbstractItemView>(tab("orbhunt"), table);
        for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
            EXPECT_THAT(shell::qt::testing::warningsClimbingFrom(bar), ::testing::IsEmpty()) << table;
    }
}

// Global because the listener is a plain function, which cannot carry any state of its own. Each
// test that listens clears it first.
std::vector<QString> heard;

void listen(QAccessibleEvent* event)
{
    // An event may come without an accessible object; such a one has no name to keep.
    if (QAccessibleInterface* object = event->accessibleInterface())
        heard.push_back(object->text(QAccessible::Name));
}

TEST_F(ScorebookWidgetTest, ChangesOfTheStatusTheWeeksAndAnExportAreHeard)
{
    heard.clear();
    // Installed before the window is shown, so that nothing it announces is missed.
    shell::qt::installLineListener(listen);
    showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Lets the announcements of the first reading arrive before the changes begin.
    QCoreApplication::processEvents();
    QSignalSpy shown(&window, &ScorebookWindow::shown);
    action("recording")->trigger();
    ASSERT_TRUE(shown.wait(30'000));
    // The third entry, the last 26 weeks, as the check below expects; the first choice is 12
    // weeks. Choosing it reads the record again, hence the second wait.
    findWidget<QComboBox>(&window, "weeks")->setCurrentIndex(2);
    ASSERT_TRUE(shown.wait(30'000));
    QString const target = QString::fromStdString((folder.path() / "all.csv").string());
    window.askExportPath = [&](QString const&) { return target; };
    QSignalSpy exported(&window, &ScorebookWindow::exported);
    window.exportRecord(std::nullopt);
    ASSERT_TRUE(exported.wait(30'000));
    // An announcement may still be queued when exported() arrives, so the queue is emptied before
    // listening ends.
    QCoreApplication::processEvents();
    // Taken away so that the windows of later tests do not write to `heard`.
    shell::qt::installLineListener(nullptr);

    // Compares only the start, as the full status goes on to count the attempts.
    auto heardOne = [](QString const& start) {
        return std::any_of(heard.begin(), heard.end(), [&](QString const& text) { return text.startsWith(start); });
    };
    EXPECT_TRUE(heardOne("Recording is off: you turned it off"));
    EXPECT_TRUE(heardOne("the last 26 weeks"));
    // The outcome spoken is the message that the signal carries.
    EXPECT_TRUE(heardOne(exported.front().front().toString()));
    EXPECT_TRUE(exported.front().front().toString().startsWith("Exported "));
    EXPECT_TRUE(exported.front().front().toString().contains(" attempts to "));
}

// A host's record: orbhunt in two channels, by two trainees.
class HostScorebookTest : public ::testing::Test {
protected:
    // Takes the attempt by value and gives back the copy with its trainee and channel filled in,
    // so the calls in SetUp can be nested.
    static Attempt by(Attempt attempt, std::string nickname, std::string channel)
    {
        attempt.nickname = std::move(nickname);
        attempt.network = "irc.example.org";
        attempt.channel = std::move(channel);
        return attempt;
    }

    void SetUp() override
    {
        record::Store store = record::Store::open(places.database, practice::drills());
        using record::testing::follow;
        // Monday in #one: Kai follows in 500 ms, Mira in 300, and Mira has a streak of 6. Thursday
        // in #two there is only Kai's 400. Every figure in the steps below comes from these four
        // attempts.
        store.appendAll(store.beginSession("orbhunt", at(kMonday, 20)),
            {by(follow(at(kMonday, 20, 1), 500), "Kai", "#one"), by(follow(at(kMonday, 20, 2), 300), "Mira", "#one"),
                by({.kind = catchdrill::kCatch,
                       .outcome = catchdrill::outcomes::kCaught,
                       .streak = 6,
                       .wallMs = at(kMonday, 20, 3)},
                    "Mira", "#one")});
        store.appendAll(
            store.beginSession("orbhunt", at(kThursday, 8)), {by(follow(at(kThursday, 8, 1), 400), "Kai", "#two")});
    }

    void showWindow()
    {
        // Set before show(), which starts the first reading.
        window.wallMs = [] { return at(kThursday, 12); };
        QSignalSpy shown(&window, &ScorebookWindow::shown);
        window.show();
        ASSERT_TRUE(shown.wait(30'000));
    }

    // Chooses the entry `text` of the box `name` and waits for the pages to show it.
    void choose(char const* name, QString const& text)
    {
        auto* box = findWidget<QComboBox>(&window, name);
        int const index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        // The entry must differ from the one chosen now: Qt signals no change for an index that is
        // already current, so nothing would be read and the wait would run out.
        QSignalSpy shown(&window, &ScorebookWindow::shown);
        box->setCurrentIndex(index);
        ASSERT_TRUE(shown.wait(30'000));
    }

    QWidget* orbhunt() const { return findWidget<QWidget>(&window, "orbhunt"); }
    QString fastestFollow() const { return findWidget<QLabel>(orbhunt(), "best0")->text(); }
    QString longestStreak() const { return findWidget<QLabel>(orbhunt(), "best1")->text(); }
    int attemptsShown() const { return findWidget<QTableView>(orbhunt(), "attempts")->model()->rowCount(); }

    record::testing::TempFolder folder;
    record::Places const places = record::Places::inside(folder.path());
    ScorebookWindow window{places};
};

TEST_F(HostScorebookTest, ThePagesShowOnlyTheChosenChannelAndTrainee)
{
    showWindow();
    // With nothing chosen the pages show everyone's attempts, so Mira's 300 ms is the best.
    EXPECT_EQ(fastestFollow(), "300 ms  (2026-03-09)");
    EXPECT_EQ(attemptsShown(), 4);
    // The latest attempts say where each was played.
    auto* attempts = findWidget<QTableView>(orbhunt(), "attempts");
    EXPECT_FALSE(attempts->isColumnHidden(AttemptModel::Channel));
    EXPECT_EQ(attempts->model()->index(0, AttemptModel::Channel).data().toString(), "#two on irc.example.org");

    // Each step changes one box and keeps what the steps before it chose, so their order matters.
    // After #one and Kai, only his 500 ms is left; going back to all channels keeps Kai, which
    // gives his two attempts and a best of 400.
    struct Step {
        char const* box;
        char const* entry;
        char const* fastest;
        char const* streak;
        int attempts;
        char const* session;
    } const steps[] = {
        {"place", "#two on irc.example.org", "400 ms  (2026-03-12)", "-", 1, "1"},
        {"place", "#one on irc.example.org", "300 ms  (2026-03-09)", "6  (2026-03-09)", 3, "2"},
        {"trainee", "Kai", "500 ms  (2026-03-09)", "-", 1, "1"},
        {"place", "All channels", "400 ms  (2026-03-12)", "-", 2, "1"},
        {"trainee", "All trainees", "300 ms  (2026-03-09)", "6  (2026-03-09)", 4, "1"},
    };
    // `session` is the number of follows in the latest session that fits the choice: #one ends
    // with Monday's 2, as the catch is not a follow, while all channels end with Thursday's 1.
    for (Step const& step : steps) {
        SCOPED_TRACE(std::string(step.box) + " " + step.entry);
        choose(step.box, step.entry);
        EXPECT_EQ(fastestFollow(), step.fastest);
        EXPECT_EQ(longestStreak(), step.streak);
        EXPECT_EQ(attemptsShown(), step.attempts);
        // The latest session's follows, of the choice only.
        EXPECT_EQ(findWidget<QTableWidget>(orbhunt(), "session")->item(0, 0)->text(), step.session);
    }
}

TEST_F(HostScorebookTest, AScreenReaderReadsEachChoiceWithItsValue)
{
    showWindow();
    using shell::qt::testing::accessibleOf;
    auto* place = findWidget<QComboBox>(&window, "place");
    auto* trainee = findWidget<QComboBox>(&window, "trainee");
    // Each box is named by its label (the relation a screen reader follows), which
    // says the entry chosen too, and read as the entry chosen.
    for (char const* name : {"place", "trainee"}) {
        auto* box = findWidget<QComboBox>(&window, name);
        auto const labels = accessibleOf(box)->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << name;
        EXPECT_EQ(labels.front().first->text(QAccessible::Name),
            name == std::string("place") ? "Channel: All channels" : "Trainee: All trainees");
    }
    // The name and the value in one text, so one comparison covers both.
    auto read = [](QWidget* box) {
        QAccessibleInterface* object = accessibleOf(box);
        return object->text(QAccessible::Name) + " | " + object->text(QAccessible::Value);
    };
    EXPECT_EQ(read(place), "All channels | All channels");
    EXPECT_EQ(read(trainee), "All trainees | All trainees");
    // The channel comes first: the trainees offered afterwards depend on it.
    choose("place", "#one on irc.example.org");
    choose("trainee", "Mira");
    EXPECT_EQ(read(place), "#one on irc.example.org | #one on irc.example.org");
    EXPECT_EQ(read(trainee), "Mira | Mira");
    // The trainees offered are the channel's own.
    EXPECT_EQ(trainee->count(), 3);
    // In a channel where the trainee never trained, every trainee's attempts show.
    choose("place", "#two on irc.example.org");
    // Mira has no attempt in #two. Keeping her chosen would leave the pages empty, so the choice
    // falls back to all.
    EXPECT_EQ(read(trainee), "All trainees | All trainees");
    // "All trainees" and Kai, the only one who trained there.
    EXPECT_EQ(trainee->count(), 2);
}

TEST_F(HostScorebookTest, TabGoesFromTheWeeksThroughTheChoicesToTheDrills)
{
    showWindow();
    // The window has to be active for the focus to move as it does for a player.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* tabs = findWidget<QTabWidget>(&window, "drills");
    QWidget* from = findWidget<QWidget>(&window, "weeks");
    from->setFocus(Qt::TabFocusReason);
    std::vector<QString> path;
    for (int i = 0; i < 3; ++i) {
        // Each key goes to the widget that has the focus at that moment, so the presses follow one
        // another along the path.
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        QWidget* focus = window.focusWidget();
        // The tab bar is a part of the tab widget and is told by its pointer, not by a name.
        path.push_back(focus == tabs->tabBar() ? QString("drills") : focus ? focus->objectName() : QString());
    }
    EXPECT_EQ(path, (std::vector<QString>{"place", "trainee", "drills"}));
}

TEST_F(HostScorebookTest, AChangeOfChoiceIsHeard)
{
    heard.clear();
    shell::qt::installLineListener(listen);
    showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A host's record offers both boxes, and each choice has to be announced with what it is a
    // choice of, as a bare name would not say whether a channel or a trainee changed.
    choose("place", "#two on irc.example.org");
    choose("trainee", "Kai");
    QCoreApplication::processEvents();
    shell::qt::installLineListener(nullptr);
    // The whole line has to match here, where the status above is matched by its start.
    for (char const* line : {"Channel #two on irc.example.org", "Trainee Kai"})
        EXPECT_NE(std::find(heard.begin(), heard.end(), QString(line)), heard.end()) << line;
}

TEST_F(HostScorebookTest, TheCoachAdvisesTheTraineeChosenAlone)
{
    showWindow();
    // Finds the label afresh at each call, so it gives the text shown at that time.
    auto advice = [this] { return findWidget<QLabel>(orbhunt(), "advice")->text(); };
    EXPECT_EQ(advice(), "Choose a trainee: the coach advises one trainee at a time.");
    choose("trainee", "Kai");
    // The two follows are Kai's 500 in #one and his 400 in #two: with no channel chosen, both
    // count, and they are still short of the 10 needed.
    EXPECT_EQ(advice(),
        "Weakest moves: not enough yet (2 follows; 10 at a move are needed).\n"
        "Pace: not enough yet (10 follows at one delay are needed).");
}

// The record of one trainee who keeps answering ::loop the loop:: with another move.
TEST(CoachScorebookTest, ThePanelTellsTheWeakestMoveAndAScreenReaderReadsItWhole)
{
    record::testing::TempFolder folder;
    record::Places const places = record::Places::inside(folder.path());
    // A list of one drill, so the whole sample is made of orbhunt attempts.
    shell::DrillDescription const* const orbhunt[] = {&catchdrill::description()};
    {
        record::Store store = record::Store::open(places.database, practice::drills());
        // 600 attempts in which one move often goes wrong; the advice has to pick out that move.
        // The store closes at the end of the block, before the window reads the record.
        record::fillSample(store, 600, at(kThursday, 11), 5, orbhunt, {},
            record::SampleWeakness{.program = "orbhunt", .spot = "::loop the loop::", .share = 0.8});
    }
    ScorebookWindow window{places};
    window.wallMs = [] { return at(kThursday, 12); };
    QSignalSpy shown(&window, &ScorebookWindow::shown);
    window.show();
    ASSERT_TRUE(shown.wait(30'000));
    QWidget* page = findWidget<QWidget>(&window, "orbhunt");
    auto* advice = findWidget<QLabel>(page, "advice");
    EXPECT_THAT(advice->text().toStdString(), ::testing::StartsWith("Weakest moves: ::loop the loop:: ("));
    EXPECT_THAT(advice->text().toStdString(), ::testing::HasSubstr("mostly wrong"));
    // The advice has two lines, and the second, about the pace, is there along with the moves.
    EXPECT_THAT(advice->text().toStdString(), ::testing::HasSubstr("\nPace: "));
    using shell::qt::testing::accessibleOf;
    // The group's title says whose advice it is, and the advice is read as one line.
    QString const read = accessibleOf(advice)->text(QAccessible::Name);
    // No trainee was chosen, yet there is advice: a record of one trainee leaves nothing to
    // choose. The figures rest on the latest 200 follows, though the record has more attempts.
    EXPECT_THAT(read.toStdString(),
        ::testing::StartsWith("Coach of NickName, over the latest 200 follows. Weakest moves: "
                              "::loop the loop:: ("));
    // On screen the two parts stand on separate lines; the accessible name must not keep that
    // break.
    EXPECT_FALSE(read.contains('\n'));
    // Lets both Tab and a click bring the focus to the label, which a plain label does not take.
    EXPECT_EQ(advice->focusPolicy(), Qt::StrongFocus);

    // Each spot's row, its cells read with the spot and the column.
    auto* spots = findWidget<QTableWidget>(page, "spots");
    ASSERT_EQ(spots->rowCount(), 7);
    // The move the sample was made to fail at is the sixth row, and the cells below are read from
    // that row.
    EXPECT_EQ(spots->verticalHeaderItem(5)->text(), "::loop the loop::");
    QAccessibleInterface* const table = accessibleOf(spots);
    EXPECT_EQ(table->text(QAccessible::Name), "Moves");
    // The words come from the drill's own description, so the table explains slow and wrong as
    // that drill means them.
    EXPECT_EQ(table->text(QAccessible::Description).toStdString(),
        "Slow: " + std::string(catchdrill::description().weakSpots.slowMeans) +
            ". Wrong: " + std::string(catchdrill::description().weakSpots.wrongMeans) + ".");
    QString const wrong = table->tableInterface()->cellAt(5, 4)->text(QAccessible::Name);
    EXPECT_TRUE(wrong.startsWith("::loop the loop::, wrong: ")) << wrong.toStdString();
    // Takes the number after the last space, so a name ending in "wrong: 12" gives 12, and
    // compares it with the column before, as the advice says the move is mostly wrong.
    EXPECT_GT(wrong.mid(wrong.lastIndexOf(' ') + 1).toInt(), spots->item(5, 3)->text().toInt());
}

TEST(DesktopScorebookTest, ARecordOfOnePlayerAtADesktopOffersNoChoice)
{
    record::testing::TempFolder folder;
    record::Places const places = record::Places::inside(folder.path());
    {
        record::Store store = record::Store::open(places.database, practice::drills());
        // This attempt is given no channel and comes from a single player, unlike those of the
        // host's record.
        store.append(store.beginSession("orbhunt", at(kMonday, 20)), record::testing::follow(at(kMonday, 20, 1), 500));
    }
    ScorebookWindow window{places};
    window.wallMs = [] { return at(kThursday, 12); };
    QSignalSpy shown(&window, &ScorebookWindow::shown);
    window.show();
    ASSERT_TRUE(shown.wait(30'000));
    // isHidden() is true only for a widget that was itself hidden, so a box that is merely inside
    // something not on screen would not pass.
    for (char const* name : {"place", "trainee"})
        EXPECT_TRUE(findWidget<QComboBox>(&window, name)->isHidden()) << name;
    // The column that says where an attempt was played goes as well, as it has nothing to tell
    // apart.
    EXPECT_TRUE(findWidget<QTableView>(findWidget<QWidget>(&window, "orbhunt"), "attempts")
                    ->isColumnHidden(AttemptModel::Channel));
}

// What a file is, to the byte and to the nanosecond of its last change.
std::pair<std::string, std::int64_t> stateOf(std::filesystem::path const& path)
{
    // A missing file gets a value of its own, so a file that appears where there was none counts
    // as a change.
    if (!std::filesystem::exists(path))
        return {"(none)", 0};
    auto const changed = std::filesystem::last_write_time(path).time_since_epoch();
    return {record::testing::contentsOf(path), std::chrono::duration_cast<std::chrono::nanoseconds>(changed).count()};
}

TEST(NamedScorebookTest, AFileThatIsNoPracticeRecordIsShownAsSuchAndLeftAsItIsEvenWhenCleared)
{
    // `make` puts the file at the path, or nothing for the missing one; `said` is the part of the
    // status that tells the cases apart.
    struct Case {
        char const* what;
        std::function<void(std::filesystem::path const&)> make;
        char const* said;
    };
    for (Case const& c : std::vector<Case>{
             {"a text file", [](auto const& path) { record::testing::writeFile(path, "root:x:0:0\n"); },
                 "is not a practice record: it is not an SQLite database"},
             {"an empty file", [](auto const& path) { record::testing::writeFile(path, ""); }, "is empty"},
             {"a missing path", [](auto const&) {}, "there is no practice record at"},
             {"another program's database",
                 [](auto const& path) { record::sqlite::Connection(path).exec("CREATE TABLE notes (text TEXT)"); },
                 "is not a practice record: it is a database of another program"},
         }) {
        SCOPED_TRACE(c.what);
        record::testing::TempFolder folder;
        std::filesystem::path const path = folder / "passwd";
        c.make(path);
        auto const before = stateOf(path);
        ScorebookWindow window{record::Places::beside(path), Shown::Named};
        // Always answers yes, so clearing gets past the question and only the window's own care
        // for the file is left to be tested.
        window.confirmClear = [] { return true; };
        QSignalSpy shown(&window, &ScorebookWindow::shown);
        window.show();
        ASSERT_TRUE(shown.wait(30'000));
        std::string const status = window.statusText().toStdString();
        EXPECT_THAT(status, ::testing::StartsWith("The record cannot be shown: "));
        EXPECT_THAT(status, ::testing::HasSubstr("\"" + path.string() + "\""));
        EXPECT_THAT(status, ::testing::HasSubstr(c.said));
        // Read to a screen reader as it is shown.
        EXPECT_EQ(findWidget<QLabel>(&window, "status")->accessibleName().toStdString(), status);
        // The drills' setting is the user's, and lies beside the user's own record only.
        EXPECT_FALSE(findWidget<QAction>(&window, "recording")->isEnabled());
        // Clearing ends in another reading, which the wait below needs; after it the file must
        // still be the same to the byte and to its time.
        findWidget<QAction>(&window, "clear")->trigger();
        ASSERT_TRUE(shown.wait(30'000));
        EXPECT_TRUE(stateOf(path) == before);
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        // A subset, because the folder stays empty in the case of the missing path. In the others
        // no WAL, settings or note may have appeared beside the file.
        EXPECT_THAT(names, ::testing::IsSubsetOf({"passwd"}));
    }
}

} // namespace
} // namespace scorebook
