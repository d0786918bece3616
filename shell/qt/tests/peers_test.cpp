#include "qt/qt_shell.h"
#include "qt/testing/accessible.h"
#include "qt/testing/keys.h"
#include "qt/testing/widgets.h"
#include "testing/session.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <gmock/gmock.h>

#include <QClipboard>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

namespace shell::qt {
namespace {

using testing::accessibleDelete;
using testing::accessibleInsert;
using testing::accessibleReplace;
using testing::accessibleSelectRow;
using testing::doAccessibleAction;
using ::testing::ElementsAre;

// One control of every kind with a state, and the events the user raised on them.
struct Host final : Window {
    explicit Host(Application& application) : Window(application, "Form1", {"Host", {6000, 4000}})
    {
        Check1.onClick = [this] { events.push_back("Check1 " + std::to_string(Check1.value())); };
        for (OptionButton* option : {&Option1, &Option2, &Option3})
            option->onClick = [this, option] { events.push_back(option->name()); };
        Text1.onKeyPress = [this](int code) { keys.push_back(code); };
        List1.onClick = [this] { events.push_back("List1 " + std::to_string(List1.currentRow())); };
    }

    CheckBox Check1{*this, "Check1", {0, 0, 1500, 300}, "Time"};
    Frame Frame1{*this, "Frame1", {0, 400, 2000, 1500}, "Delay"};
    OptionButton Option1{Frame1, "Option1", {100, 300, 1500, 300}, "0.5 sec"};
    OptionButton Option2{Frame1, "Option2", {100, 600, 1500, 300}, "1 sec"};
    OptionButton Option3{Frame1, "Option3", {100, 900, 1500, 300}, "2 sec"};
    OptionButton Option4{Frame1, "Option4", {100, 1200, 1500, 300}, "off", {.enabled = false}};
    TextBox Text1{*this, "Text1", {2500, 0, 3000, 300}};
    ListBox List1{*this, "List1", {2500, 400, 3000, 2000}, {"first", "second", "third"}};
    CheckBox Check2{*this, "Check2", {0, 2000, 1500, 300}, "Off", {.enabled = false}};
    TextBox Text2{*this, "Text2", {0, 2400, 1500, 300}, "fixed", {.enabled = false}};

    std::vector<std::string> events;
    std::vector<int> keys;

private:
    void formLoad() override { Option3.setValue(true); }
};

class PeersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        widget = shell.widgetOf(window);
    }

    template <class W> W* find(char const* name) const { return testing::findWidget<W>(widget, name); }

    shell::testing::Session session;
    Host window{session.app};
    QtShell shell{session.app};
    QWidget* widget = nullptr;
};

struct Path {
    char const* name;
    std::function<void(QAbstractButton*)> act;
    friend void PrintTo(Path const& path, std::ostream* out) { *out << path.name; }
};

// Every way a player can change a check box or an option button.
Path const kButtonPaths[] = {
    {"mouse", [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }},
    {"space key", [](QAbstractButton* b) { QTest::keyClick(b, Qt::Key_Space); }},
    {"accessible toggle",
        [](QAbstractButton* b) { doAccessibleAction(b, QAccessibleActionInterface::toggleAction()); }},
    {"toggle", [](QAbstractButton* b) { b->toggle(); }},
    {"click", [](QAbstractButton* b) { b->click(); }},
};

class CheckBoxPathTest : public PeersTest, public ::testing::WithParamInterface<Path> {};

TEST_P(CheckBoxPathTest, ReachesTheModelOnceAsAClick)
{
    auto* box = find<QCheckBox>("Check1");
    GetParam().act(box);
    EXPECT_EQ(window.Check1.value(), 1);
    EXPECT_TRUE(box->isChecked());
    GetParam().act(box);
    EXPECT_EQ(window.Check1.value(), 0);
    EXPECT_FALSE(box->isChecked());
    EXPECT_THAT(window.events, ElementsAre("Check1 1", "Check1 0"));
}

// A test name from a path's name: its words run together.
template <class P> std::string pathName(::testing::TestParamInfo<P> const& info)
{
    std::string name;
    for (char const* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPath, CheckBoxPathTest, ::testing::ValuesIn(kButtonPaths), pathName<Path>);

class OptionPathTest : public PeersTest, public ::testing::WithParamInterface<Path> {};

TEST_P(OptionPathTest, ChoosesTheOptionOnceAndAChosenOneStaysChosen)
{
    auto* first = find<QRadioButton>("Option1");
    GetParam().act(first);
    EXPECT_TRUE(window.Option1.value());
    EXPECT_FALSE(window.Option3.value());
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(find<QRadioButton>("Option3")->isChecked());
    // An option is cleared only by choosing another, whatever tries to clear it.
    GetParam().act(first);
    EXPECT_TRUE(window.Option1.value());
    EXPECT_TRUE(first->isChecked());
    EXPECT_THAT(window.events, ::testing::Contains("Option1"));
    EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "Option1"), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, OptionPathTest, ::testing::ValuesIn(kButtonPaths), pathName<Path>);

TEST_F(PeersTest, ArrowKeysMoveTheChoiceAndTabLandsOnIt)
{
    auto* third = find<QRadioButton>("Option3");
    third->setFocus();
    QTest::keyClick(third, Qt::Key_Down);
    EXPECT_TRUE(window.Option1.value());
    EXPECT_EQ(widget->focusWidget(), find<QRadioButton>("Option1"));
    QTest::keyClick(find<QRadioButton>("Option1"), Qt::Key_Up);
    EXPECT_TRUE(window.Option3.value());
    QTest::keyClick(third, Qt::Key_Up);
    EXPECT_TRUE(window.Option2.value());
    // Only the choice is a stop of the Tab key.
    EXPECT_EQ(find<QRadioButton>("Option2")->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(find<QRadioButton>("Option1")->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(third->focusPolicy(), Qt::ClickFocus);
    EXPECT_THAT(window.events, ElementsAre("Option1", "Option3", "Option2"));
}

TEST_F(PeersTest, AChangePushedByTheModelNeverComesBackAsTheUsersAction)
{
    session.app.dispatch([this] {
        window.Check1.setValue(1);
        window.Option2.setValue(true);
        window.Text1.setText("by code");
        window.List1.setCurrentRow(2);
        window.List1.removeItem(0);
    });
    EXPECT_TRUE(find<QCheckBox>("Check1")->isChecked());
    EXPECT_TRUE(find<QRadioButton>("Option2")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("Option3")->isChecked());
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "by code");
    EXPECT_EQ(find<QListWidget>("List1")->currentRow(), 1);
    EXPECT_EQ(window.List1.currentRow(), 1);
    EXPECT_TRUE(window.events.empty());
    EXPECT_TRUE(window.keys.empty());
}

// A control that refuses the user's change gets its widget put back.
TEST_F(PeersTest, ADisabledControlsWidgetIsPutBack)
{
    auto* box = find<QCheckBox>("Check2");
    box->toggle();
    EXPECT_FALSE(box->isChecked());
    // Qt clears the group's choice before the model refuses the new one.
    find<QRadioButton>("Option4")->toggle();
    EXPECT_FALSE(find<QRadioButton>("Option4")->isChecked());
    EXPECT_TRUE(find<QRadioButton>("Option3")->isChecked());
    EXPECT_TRUE(window.Option3.value());
    auto* text = find<QLineEdit>("Text2");
    accessibleInsert(text, 0, "x");
    EXPECT_EQ(text->text(), "fixed");
    EXPECT_EQ(window.Text2.text(), "fixed");
}

struct TextPath {
    char const* name;
    std::function<void(QLineEdit*)> act;
    // What the box holds afterwards, starting from "abc" put there by code, with the
    // cursor at its end.
    QString result;
    // The key presses the change raises.
    std::vector<int> keys;
    friend void PrintTo(TextPath const& path, std::ostream* out) { *out << path.name; }
};

TextPath const kTextPaths[] = {
    {"typing", [](QLineEdit* e) { testing::typeText(e, "dé"); }, "abcdé", {'d', 0xE9}},
    {"backspace", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Backspace); }, "ab", {kBackspaceKey}},
    {"accessible insert", [](QLineEdit* e) { accessibleInsert(e, 1, "Zoë"); }, "aZoëbc", {'Z', 'o', 0xEB}},
    {"accessible delete", [](QLineEdit* e) { accessibleDelete(e, 0, 2); }, "c", {}},
    {"accessible replace", [](QLineEdit* e) { accessibleReplace(e, 1, 2, "xy"); }, "axyc", {'x', 'y'}},
    // A key that edits presses the key it is, with the text its event carries.
    {"paste key", [](QLineEdit* e) { testing::pasteText(e, "p q"); }, "p q", {'v'}},
    {"menu paste",
        [](QLineEdit* e) {
            QGuiApplication::clipboard()->setText("z\n");
            e->paste();
        },
        "abcz\n", {'z'}},
    {"undo key",
        [](QLineEdit* e) {
            QTest::keyClicks(e, "d");
            QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
        },
        "abc", {'d', 'z'}},
    {"menu undo and redo",
        [](QLineEdit* e) {
            e->backspace();
            e->undo();
            e->redo();
        },
        "ab", {'c'}},
    {"input method",
        [](QLineEdit* e) {
            QInputMethodEvent commit;
            commit.setCommitString("ñ");
            QCoreApplication::sendEvent(e, &commit);
        },
        "abcñ", {0xF1}},
    {"drop",
        [](QLineEdit* e) {
            // What a drop inserts, where the cursor stands.
            e->insert("!");
        },
        "abc!", {'!'}},
};

class TextBoxPathTest : public PeersTest, public ::testing::WithParamInterface<TextPath> {};

TEST_P(TextBoxPathTest, ReachesTheModelOnceWithItsKeys)
{
    auto* edit = find<QLineEdit>("Text1");
    edit->setFocus();
    session.app.dispatch([this] { window.Text1.setText("abc"); });
    GetParam().act(edit);
    EXPECT_EQ(edit->text(), GetParam().result);
    EXPECT_EQ(QString::fromStdString(window.Text1.text()), GetParam().result);
    EXPECT_EQ(window.keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, TextBoxPathTest, ::testing::ValuesIn(kTextPaths), pathName<TextPath>);

TEST_F(PeersTest, AListsChosenRowFollowsEveryPathAndTheRowsThatGo)
{
    auto* list = find<QListWidget>("List1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(window.List1.currentRow(), 1);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(window.List1.currentRow(), 2);
    accessibleSelectRow(list, 0);
    EXPECT_EQ(window.List1.currentRow(), list->currentRow());
    list->setCurrentRow(1);
    EXPECT_EQ(window.List1.currentRow(), 1);
    // Rows leaving the front move the chosen one up with them; when it goes, the row
    // that takes its place is chosen, and none once no row is left.
    session.app.dispatch([this] { window.List1.removeItem(0); });
    EXPECT_EQ(window.List1.currentRow(), 0);
    EXPECT_EQ(list->currentRow(), 0);
    session.app.dispatch([this] { window.List1.removeItem(0); });
    EXPECT_EQ(window.List1.item(window.List1.currentRow()), "third");
    EXPECT_EQ(list->currentItem()->text(), "third");
    session.app.dispatch([this] { window.List1.removeItem(0); });
    EXPECT_EQ(window.List1.currentRow(), -1);
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_THAT(window.events, ::testing::IsSupersetOf({"List1 1", "List1 2"}));
}

// Closing a window lets go of its widgets at once; Qt deletes them only later, when
// the window's controls may be gone already.
TEST(PeerLifetimeTest, WidgetsDeletedAfterTheirControlsTouchNothing)
{
    shell::testing::Session session;
    auto window = std::make_unique<Host>(session.app);
    QtShell shell(session.app);
    window->show();
    QPointer<QWidget> const widget = shell.widgetOf(*window);
    window->close();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

} // namespace
} // namespace shell::qt
