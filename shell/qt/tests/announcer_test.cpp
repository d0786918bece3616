#include "qt/announcer.h"
#include "qt/qt_shell.h"
#include "testing/session.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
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

} // namespace
} // namespace shell::qt
