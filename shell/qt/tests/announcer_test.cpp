#include "qt/announcer.h"
#include "qt/qt_shell.h"
#include "qt/testing/accessible.h"
#include "qt/testing/widgets.h"
#include "testing/session.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gmock/gmock.h>

#include <set>

namespace shell::qt {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The event that hands a line to the screen reader, as the Qt the test is built
// with has it: from Qt 6.8 on a polite announcement, before it the notification
// coming into view.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
constexpr QAccessible::Event kLineEvent = QAccessible::Announcement;
#else
constexpr QAccessible::Event kLineEvent = QAccessible::ObjectShow;
#endif

// What a screen reader would learn from one event of the announcer.
struct Heard {
    QAccessible::Event type = QAccessible::InvalidEvent;
    // What the screen reader says: the announcement's message, or else the text of
    // the object that came into view.
    QString line;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    bool polite = true;
    bool fromStatusBar = false;
    // Whether the window lists the line's object among its descendants.
    bool inWindowTree = false;
    // Whether a window of the program was active when the line came.
    bool windowActive = false;
    QAccessible::Id id = 0;
};

std::vector<Heard> heard;
QWidget* shownWindow = nullptr;

bool isInTree(QAccessibleInterface const* root, QAccessibleInterface const* wanted, int depth = 0)
{
    if (root == wanted)
        return true;
    if (depth > 12)
        return false;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface const* child = root->child(i); child && isInTree(child, wanted, depth + 1))
            return true;
    return false;
}

void listen(QAccessibleEvent* event)
{
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!iface)
        return;
    Heard entry{.type = event->type(),
        .line = iface->text(QAccessible::Name),
        .role = iface->role(),
        .name = iface->text(QAccessible::Name),
        .id = QAccessible::uniqueId(iface)};
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement) {
        auto const* announcement = static_cast<QAccessibleAnnouncementEvent const*>(event);
        entry.line = announcement->message();
        entry.polite = announcement->politeness() == QAccessible::AnnouncementPoliteness::Polite;
    }
#endif
    QAccessibleInterface* bar = iface->parent();
    entry.fromStatusBar =
        bar && bar->role() == QAccessible::StatusBar && bar->parent() && bar->parent()->object() == shownWindow;
    entry.inWindowTree = shownWindow && isInTree(QAccessible::queryAccessibleInterface(shownWindow), iface);
    entry.windowActive = QGuiApplication::focusWindow() != nullptr;
    heard.push_back(entry);
}

QStringList linesHeard()
{
    QStringList lines;
    for (Heard const& entry : heard)
        lines << entry.line;
    return lines;
}

struct Host final : Window {
    explicit Host(Application& application) : Window(application, "Form1", {"Host", {4000, 3000}})
    {
        List1.setAccessibleName("Transcript");
        Text1.setAccessibleName("Input line");
        Command2.onClick = [this] { List1.addItem("------ RESET ------"); };
        Text1.onKeyPress = [this](int code) {
            if (code == kEnterKey) {
                List1.addItem("(NickName)" + Text1.text());
                List1.addItem("------ NO CATCH ------");
                Text1.setText({});
            }
        };
    }
    void formLoad() override { List1.addItem("------ Welcome ------"); }
    std::vector<Control*> tabOrder() override { return {&Text1, &List1, &Channels}; }

    ListBox List1{*this, "List1", {0, 0, 3000, 2000}};
    TextBox Text1{*this, "Text1", {0, 2100, 3000, 285}};
    ListBox Channels{*this, "Channels", {0, 2400, 3000, 400}, {"#qqpractice"}};
    Button Command1{*this, "Command1", {3100, 0, 800, 300}, "Start"};
    Label gotf{*this, "gotf", {3100, 400, 800, 300}, "0", {.counts = "streak"}};
    Button Command2{*this, "Command2", {3100, 800, 800, 300}, "Reset", {.confirmation = "Record reset"}};
};

class AnnouncerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        heard.clear();
        installLineListener(listen);
    }
    void TearDown() override
    {
        installLineListener(nullptr);
        setLinesQuiet(false);
        shownWindow = nullptr;
    }

    QLineEdit* open()
    {
        window.show();
        shownWindow = shell.widgetOf(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(shownWindow));
        // The lines that waited for the window come after its activation.
        QCoreApplication::processEvents();
        return shownWindow->findChild<QLineEdit*>("Text1");
    }

    shell::testing::Session session;
    Host window{session.app};
    // Windows go after the widgets that mirror them.
    Host other{session.app};
    QtShell shell{session.app};
};

TEST_F(AnnouncerTest, EveryLineIsHeardInTheOrderPostedWhileTheFocusStaysInTheInputLine)
{
    QLineEdit* input = open();
    ASSERT_EQ(QApplication::focusWidget(), input);
    // The banner, posted while the window opened, waited for it.
    EXPECT_THAT(linesHeard(), ElementsAre("------ Welcome ------"));

    QTest::keyClicks(input, "::catches::");
    QTest::keyClick(input, Qt::Key_Return);
    session.app.dispatch([this] { window.List1.addItem("(Wisket)::up::"); });
    session.app.dispatch([this] { window.List1.addItem("(Wisket)::up::"); });

    EXPECT_THAT(linesHeard(),
        ElementsAre("------ Welcome ------", "(NickName)::catches::", "------ NO CATCH ------",
            "(Wisket)::up::", "(Wisket)::up::"));
    EXPECT_EQ(QApplication::focusWidget(), input);
    std::set<QAccessible::Id> ids;
    for (Heard const& entry : heard) {
        EXPECT_EQ(entry.type, kLineEvent) << entry.line.toStdString();
        // So that the key echo goes on.
        EXPECT_TRUE(entry.polite) << entry.line.toStdString();
        // Each line has a notification of its own, which only the event leads to.
        EXPECT_EQ(entry.role, QAccessible::Notification) << entry.line.toStdString();
        EXPECT_EQ(entry.name, entry.line);
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.line.toStdString();
        EXPECT_TRUE(entry.fromStatusBar) << entry.line.toStdString();
        EXPECT_FALSE(entry.inWindowTree) << entry.line.toStdString();
        EXPECT_TRUE(entry.windowActive) << entry.line.toStdString();
    }
}

TEST_F(AnnouncerTest, OnlyTheLatestLinesKeepTheirObjects)
{
    open();
    for (int i = 0; i < 40; ++i)
        session.app.dispatch([this, i] { window.List1.addItem("line " + std::to_string(i)); });
    ASSERT_EQ(heard.size(), 41U);
    std::size_t kept = 0;
    for (Heard const& entry : heard)
        if (QAccessible::accessibleInterface(entry.id) != nullptr)
            ++kept;
    EXPECT_EQ(kept, LineAnnouncer::kKept);
    EXPECT_NE(QAccessible::accessibleInterface(heard.back().id), nullptr);
}

TEST_F(AnnouncerTest, QuietLinesAndListsOtherThanTheTranscriptSayNothing)
{
    setLinesQuiet(true);
    open();
    session.app.dispatch([this] { window.List1.addItem("(Wisket)::up::"); });
    EXPECT_THAT(heard, IsEmpty());

    setLinesQuiet(false);
    other.show();
    shownWindow = shell.widgetOf(other);
    session.app.dispatch([this] { other.Channels.addItem("#jjpractice"); });
    EXPECT_THAT(linesHeard(), ElementsAre("------ Welcome ------"));
}

// A screen reader that hears the transcript's scroll bar move, as each new line
// scrolls it, asks where the bar and each of its ancestors stand.
TEST_F(AnnouncerTest, TheTranscriptsScrollBarsHaveAPlaceInTheAccessibleTree)
{
    open();
    auto* list = shownWindow->findChild<QListWidget*>("List1");
    for (int i = 0; i < 40; ++i)
        session.app.dispatch([this, i] { window.List1.addItem("line " + std::to_string(i)); });
    QCoreApplication::processEvents();
    for (QScrollBar* bar : {list->verticalScrollBar(), list->horizontalScrollBar()})
        EXPECT_THAT(testing::warningsClimbingFrom(bar), IsEmpty());
}

TEST_F(AnnouncerTest, ChangesOfStateAreHeardAfterTheLinesOfTheirEvent)
{
    QLineEdit* input = open();
    session.app.dispatch([this] {
        window.gotf.setCaption("3");
        window.List1.addItem("------ NO CATCH ------");
    });
    // A button's caption is heard while it has the focus.
    auto* button = shownWindow->findChild<QPushButton*>("Command1");
    button->setFocus(Qt::TabFocusReason);
    session.app.dispatch([this] { window.Command1.setCaption("Stop"); });
    QCoreApplication::processEvents();
    input->setFocus(Qt::TabFocusReason);
    session.app.dispatch([this] {
        window.Command1.setCaption("Start");
        window.setStatus("#qqpractice: connection lost (Connection refused)");
    });
    // The caption's changes are the status's to tell.
    session.app.dispatch([this] { window.setCaption("Host - trying again in 4 s"); });
    QCoreApplication::processEvents();
    // A click whose work shows nowhere is confirmed after the lines it posted.
    QTest::mouseClick(shownWindow->findChild<QPushButton*>("Command2"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The other window's banner comes as it opens, and then the word that it came.
    other.show();
    QCoreApplication::processEvents();
    EXPECT_THAT(linesHeard(),
        ElementsAre("------ Welcome ------", "------ NO CATCH ------", "streak 3", "Stop",
            "#qqpractice: connection lost (Connection refused)", "------ RESET ------", "Record reset",
            "------ Welcome ------", "Host window shown"));
    // The confirmation is no line of the transcript.
    EXPECT_EQ(window.List1.item(window.List1.count() - 1), "------ RESET ------");
}

TEST_F(AnnouncerTest, QuietLinesLeaveOnlyTheChannelsStateToBeHeard)
{
    setLinesQuiet(true);
    QLineEdit* input = open();
    auto* button = shownWindow->findChild<QPushButton*>("Command1");
    button->setFocus(Qt::TabFocusReason);
    session.app.dispatch([this] {
        window.List1.addItem("------ NO CATCH ------");
        window.gotf.setCaption("3");
        window.Command1.setCaption("Stop");
        window.setStatus("#qqpractice: joined as Wisket");
    });
    QTest::mouseClick(shownWindow->findChild<QPushButton*>("Command2"), Qt::LeftButton);
    input->setFocus(Qt::TabFocusReason);
    other.show();
    QCoreApplication::processEvents();
    EXPECT_THAT(linesHeard(), ElementsAre("#qqpractice: joined as Wisket"));
}

} // namespace
} // namespace shell::qt
