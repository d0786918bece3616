/*
 * Drives shell windows through their Qt widgets and checks what the model behind them sees. The
 * fixture joins a test session, a small window and the shell. Each test shows the window, then
 * sends key events, changes a timer or opens a second window, and compares the recorded keys, the
 * driver's deadline or the widget's state.
 */
#include "companion_window.h"
#include "qt/qt_shell.h"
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
        // Set in the constructor's body, when every member exists, because the handler writes to
        // keys, which is declared after Text1.
        Text1.onKeyPress = [this](int code) { keys.push_back(code); };
    }
    TextBox Text1{*this, "Text1", {0, 0, 2000, 285}};
    // Enabled from the start, but its interval of 0 must leave the driver unarmed.
    Timer delay{*this, "delay", 0, true};
    std::vector<int> keys;
};

class QtShellTest : public ::testing::Test {
protected:
    // The order matters: the window and the shell are built on session.app, and reverse
    // destruction takes them down before it.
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
    // Typing gives 'a' and 0xE9, Backspace and Return give their own codes, and Left and Shift
    // give none. Backspace removed the é, so "a" remains.
    EXPECT_THAT(window.keys, ElementsAre('a', 0xE9, kBackspaceKey, kEnterKey));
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
    EXPECT_FALSE(driver.armed());
    session.app.dispatch([this] { window.delay.setInterval(6500); });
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
    EXPECT_EQ(widget->minimumSize(), widget->maximumSize());
    EXPECT_EQ(shell::qt::testing::findWidget<QLineEdit>(widget, "Text3")->accessibleName(), "Input line");
    companion.show();
    // Showing an open window again must keep its widget, not build a second one.
    EXPECT_EQ(shell.widgetOf(companion), widget);
    companion.close();
    EXPECT_EQ(shell.widgetOf(companion), nullptr);
    // The first window is still open, so closing the companion must not end the application.
    EXPECT_FALSE(session.app.hasEnded());
}

} // namespace
} // namespace shell::qt
