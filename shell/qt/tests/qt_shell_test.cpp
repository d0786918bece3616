/*
 * Feeds Qt input events and model changes into shown windows, then checks that the model, the
 * widgets and the accessible objects agree. Typed keys enter through the widget and come back as
 * the codes that the window's key handler collected. Timer and caption changes go the other way,
 * made inside the application's dispatch and read back from the timer driver, the widget or its
 * accessible object. Widgets are looked up through the shell only after show().
 */
#include "companion_window.h"
#include "qt/qt_shell.h"
#include "qt/testing/accessibility_events.h"
#include "qt/testing/accessible.h"
#include "qt/testing/keys.h"
#include "qt/testing/widgets.h"
#include "qt_driver.h"
#include "testing/session.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

namespace shell::qt {
namespace {

using ::testing::ElementsAre;

struct Host final : Window {
    explicit Host(Application& application) : Window(application, "Form1", {"Host", {3000, 2000}})
    {
        Text1.onKeyPress = [this](int code) { keys.push_back(code); };
    }
    TextBox Text1{*this, "Text1", {0, 0, 2000, 285}};
    // Enabled from the start but with a period of 0, so it counts as not running until a test
    // gives it a period.
    Timer delay{*this, "delay", 0, true};
    std::vector<int> keys;
};

class QtShellTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the window and the shell both hold
    // on to the session's application, so the session has to come first and go last.
    shell::testing::Session session;
    Host window{session.app};
    QtShell shell{session.app};
};

TEST_F(QtShellTest, KeysReachTheModelAsCharacterCodesBeforeTheyTakeEffect)
{
    window.show();
    auto* input = shell::qt::testing::findWidget<QLineEdit>(shell.widgetOf(window), "Text1");
    shell::qt::testing::typeText(input, "aé");
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClick(input, Qt::Key_Left);
    QTest::keyClick(input, Qt::Key_Shift);
    QTest::keyClick(input, Qt::Key_Return);
    // Six key presses give four codes: the arrow and Shift produce none, and "é" is one code,
    // 0xE9, not its two UTF-8 bytes.
    EXPECT_THAT(window.keys, ElementsAre('a', 0xE9, kBackspaceKey, kEnterKey));
    // Backspace took the "é" away again, and Left then put the cursor in front of the "a".
    EXPECT_EQ(window.Text1.text(), "a");

    // Text from an input method is one key press per character.
    QInputMethodEvent commit;
    commit.setCommitString("ñö");
    QCoreApplication::sendEvent(input, &commit);
    EXPECT_THAT(window.keys, ElementsAre('a', 0xE9, kBackspaceKey, kEnterKey, 0xF1, 0xF6));
    // The cursor stands where the arrow key left it.
    EXPECT_EQ(window.Text1.text(), "ñöa");
}

TEST_F(QtShellTest, TheDriverArmsOnlyWhileADelayTimerRuns)
{
    net::QtDriver driver(session.app.scheduler());
    window.show();
    // The enabled timer with its zero period must not arm the driver.
    EXPECT_FALSE(driver.armed());
    session.app.dispatch([this] { window.delay.setInterval(6500); });
    // Exact equality works because the session's clock moves only when a test advances it.
    EXPECT_EQ(driver.armedFor(), session.clock.now() + std::chrono::milliseconds(6500));
    session.app.dispatch([this] { window.delay.setEnabled(false); });
    EXPECT_FALSE(driver.armed());
}

TEST_F(QtShellTest, TheCompanionWindowOpensWithoutTakingTheFocusAndComesForwardWhenShownAgain)
{
    CompanionWindow companion(session.app);
    window.show();
    companion.show();
    QWidget* widget = shell.widgetOf(companion);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->windowTitle(), "Script Rom");
    EXPECT_FALSE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(widget->minimumSize(), widget->maximumSize());
    EXPECT_EQ(shell::qt::testing::findWidget<QLineEdit>(widget, "Text3")->accessibleName(), "Input line");
    companion.show();
    // A second show() must reuse the widget, not build another.
    EXPECT_EQ(shell.widgetOf(companion), widget);
    companion.close();
    EXPECT_EQ(shell.widgetOf(companion), nullptr);
    // The main window is still open, so closing the companion alone must not end the application.
    EXPECT_FALSE(session.app.hasEnded());
}

// The first of `root`'s descendants with `role`, searched as a screen reader looks
// for a window's status bar.
QAccessibleInterface* findRole(QAccessibleInterface* root, QAccessible::Role role, int depth = 0)
{
    if (root->role() == role)
        return root;
    // Depth first, with `root` itself tested before its children. The depth limit ends the descent
    // twelve levels below the starting object, and null children are skipped.
    for (int i = 0; depth < 12 && i < root->childCount(); ++i)
        if (QAccessibleInterface* child = root->child(i))
            if (QAccessibleInterface* found = findRole(child, role, depth + 1))
                return found;
    return nullptr;
}

struct Counted final : Window {
    explicit Counted(Application& application) : Window(application, "Form1", {"Counted", {3000, 2000}}) {}
    Frame Frame1{*this, "Frame1", {0, 0, 2500, 1500}, "Play"};
    TextBox Text1{Frame1, "Text1", {100, 300, 2000, 285}};
    // Sits on the window itself, outside Frame1, and its `counts` text goes before the caption in
    // the accessible name: "3" is read as "streak 3".
    Label gotf{*this, "gotf", {2600, 1600, 300, 300}, "0", {.counts = "streak"}};
};

// A screen reader looks for a window's status bar inside the frame that holds the
// focus, and names the window by it without reading out each change of its caption.
TEST(WindowFrameTest, AWindowIsAFrameNamedByItsDesignedCaptionThatHoldsItsCounterAsItsStatusBar)
{
    shell::testing::Session session;
    Counted window(session.app);
    QtShell shell(session.app);
    testing::AccessibilityEvents events;
    window.show();
    QAccessibleInterface* const frame = testing::accessibleOf(shell.widgetOf(window));
    EXPECT_EQ(frame->role(), QAccessible::Window);
    session.app.dispatch([&] { window.gotf.setCaption("3"); });
    QAccessibleInterface* const status = findRole(frame, QAccessible::StatusBar);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(QAccessible::Name), "streak 3");

    // Drops the events of showing and counting, so that the loop below sees only those of the
    // caption change.
    events.take();
    session.app.dispatch([&] { window.setCaption("Counted - connection lost, trying again in 4 s"); });
    EXPECT_EQ(shell.widgetOf(window)->windowTitle(), "Counted - connection lost, trying again in 4 s");
    EXPECT_EQ(frame->text(QAccessible::Name), "Counted");
    for (testing::AccessibilityEvents::Event const& event : events.take())
        EXPECT_NE(event.type, QAccessible::NameChanged) << event.name.toStdString();
}

} // namespace
} // namespace shell::qt
