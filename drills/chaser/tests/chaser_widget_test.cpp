/*
 * Drives the chaser drill through its real Qt widgets and checks that the widgets, the drill's
 * model objects and the transcript agree. The fixture opens the practice window and its companion;
 * the tests then send keys, clicks or accessibility actions and move time on through the session's
 * clock. Input in either window ends up in the one transcript, which most checks read back.
 * Closing and reopening windows is checked through the shell's lookup from form to widget and
 * through the session's ended state.
 */
#include "chaser_drill.h"
#include "qt/announcer.h"
#include "qt/qt_shell.h"
#include "qt/testing/accessible.h"
#include "qt/testing/drill_fixture.h"
#include "qt/testing/widgets.h"
#include "testing/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gmock/gmock.h>

namespace chaserdrill {
namespace {

using shell::qt::pixels;

// Notes the object names of the top-level widgets in the order they are shown.
class ShowOrder final : public QObject {
public:
    // A filter on the application object sees the events of all widgets, so it must be in place
    // before the windows are shown. It needs a living QApplication.
    ShowOrder() { qApp->installEventFilter(this); }
    ~ShowOrder() override { qApp->removeEventFilter(this); }
    QStringList shown;
    QStringList activated;

protected:
    // Returning false lets the events go on to their receivers; the filter observes and swallows
    // nothing.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Child widgets get show events too, and so do objects that are no widgets. The cast and
        // isWindow() leave one entry per window shown.
        if (event->type() == QEvent::Show)
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
                shown << widget->objectName();
        // Qt passes activation on to the child widgets as well, so the same test for a window is
        // needed here.
        if (event->type() == QEvent::WindowActivate)
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
                activated << widget->objectName();
        return false;
    }
};

class ChaserWidgetTest : public shell::qt::testing::DrillWidgetTest<ChaserDrill> {
protected:
    void SetUp() override
    {
        // The base must open the drill first, since the companion's widget can be looked up only
        // once it exists. A failed assertion here keeps the test body from running.
        DrillWidgetTest::SetUp();
        companion = shell.widgetOf(drill.Form2);
        ASSERT_NE(companion, nullptr);
    }

    // Being a member, the filter is installed before SetUp() runs, which is how it catches the
    // windows opened there.
    ShowOrder order;
    QWidget* companion = nullptr;
};

TEST_F(ChaserWidgetTest, BothWindowsOpenAtStartTheCompanionFirstAndActivated)
{
    // The order is that of the show events: the companion comes first, though the practice window
    // is the main one.
    EXPECT_EQ(order.shown, (QStringList{"Form2", "Form1"}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(companion->isVisible());
    EXPECT_EQ(companion->windowTitle(), "Script Rom");
    // The companion window is the one the load step activates; the practice window
    // is shown without activation. (The offscreen platform activates every window it
    // shows all the same, so which window ends up active is not checked here.)
    QCoreApplication::processEvents();
    ASSERT_FALSE(order.activated.isEmpty());
    EXPECT_EQ(order.activated.first(), "Form2");
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // focusWidget() names the child that holds the focus within its window, whether or not that
    // window is active.
    EXPECT_EQ(companion->focusWidget(), find<QLineEdit>("Text3", companion));
    EXPECT_EQ(transcript(), QStringList{"---- Welcome To Pellmark Created By Qorvane -------"});
}

TEST_F(ChaserWidgetTest, AKeyTypedIntoTheInputLineStartsAKeeperCycle)
{
    auto* input = find<QLineEdit>("Text1");
    // One character is enough to start the timer, while the transcript still holds just the
    // banner: typing wakes the keeper, posting comes with Enter.
    QTest::keyClick(input, 's');
    EXPECT_TRUE(drill.Timer1.enabled());
    EXPECT_EQ(transcript().size(), 1);
    // Completes the word begun by the single key above: "s" and "hoots left goal" make "shoots
    // left goal".
    QTest::keyClicks(input, "hoots left goal");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(input->text(), "");
    EXPECT_EQ(transcript().last(), "(NickName)shoots left goal");
    EXPECT_TRUE(find<QCheckBox>("st")->isChecked());
    // Advancing the session's clock runs the keeper's cycle to its end. The comparison skips the
    // banner at index 0 and expects the shot, the block and the verdict, after which the shot flag
    // is cleared again.
    session.clock.advance(7000);
    EXPECT_EQ(transcript().mid(1),
        (QStringList{"(NickName)shoots left goal", "(E-Keeper)Blocks goal", "------- NO SCORE - BLOCKED-------"}));
    EXPECT_FALSE(find<QCheckBox>("st")->isChecked());
}

TEST_F(ChaserWidgetTest, TheCompanionWindowPostsLinesByEnterAndBySend)
{
    auto* text3 = find<QLineEdit>("Text3", companion);
    // Unlike Text1, this field does not start the timer while it is being typed in; the posted
    // line does.
    QTest::keyClicks(text3, "approaches left goal");
    EXPECT_FALSE(drill.Timer1.enabled());
    EXPECT_EQ(transcript().size(), 1);
    QTest::keyClick(text3, Qt::Key_Return);
    EXPECT_EQ(text3->text(), "");
    EXPECT_EQ(transcript().last(), "(NickName)approaches left goal");
    EXPECT_TRUE(drill.Timer1.enabled());

    // Both windows have a Command1, so the companion must be given to find(); without it the
    // search would be in the practice window, where Command1 is Reset. Text3 was emptied by Enter,
    // hence the bare name.
    QTest::mouseClick(find<QPushButton>("Command1", companion), Qt::LeftButton);
    EXPECT_EQ(transcript().last(), "(NickName)");
    // With the empty line following the approach, the cycle adds nothing more to the transcript.
    session.clock.advance(7000);
    EXPECT_EQ(transcript().last(), "(NickName)");
}

TEST_F(ChaserWidgetTest, ResetAndTheDelayOptionsActOnTheModel)
{
    // The click has to reach three places: the model's option, the exclusive choice among the
    // radio buttons, and the timer's interval.
    QTest::mouseClick(find<QRadioButton>("Option1"), Qt::LeftButton);
    EXPECT_TRUE(drill.Option1.value());
    EXPECT_FALSE(find<QRadioButton>("Option4")->isChecked());
    EXPECT_EQ(drill.Timer1.interval(), 2000);

    auto* input = find<QLineEdit>("Text1");
    QTest::keyClicks(input, "approaches right goal");
    QTest::keyClick(input, Qt::Key_Return);
    // An ordinary line follows the approach, and the flag must be set all the same, so that Reset
    // has something to clear.
    QTest::keyClicks(input, "hi");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(find<QCheckBox>("app")->isChecked());
    QTest::mouseClick(find<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_FALSE(find<QCheckBox>("app")->isChecked());
    // The model is checked beside the widget, since a box cleared only on screen would leave the
    // drill's own flag set.
    EXPECT_EQ(drill.app.value(), 0);
}

// Kept outside the fixture because the listener is a plain function, which has no object to store
// its findings in.
std::vector<QString> heard;

void listen(QAccessibleEvent* event)
{
    // An event may come without an interface, and then there is no name to note.
    if (QAccessibleInterface* object = event->accessibleInterface())
        heard.push_back(object->text(QAccessible::Name));
}

// Reset changes only the flags out of sight, so a screen reader's user hears that it
// was done, in the queue of the lines but not as one of them.
TEST_F(ChaserWidgetTest, ResetIsHeardButNotWrittenInTheTranscript)
{
    shell::qt::installLineListener(listen);
    // The banner waits for an active window, and the test for the banner.
    ASSERT_TRUE(QTest::qWaitFor([] { return !heard.empty(); }));
    // Drops the banner, so that what is heard from here on comes from Reset alone.
    heard.clear();
    QStringList const before = transcript();
    QTest::mouseClick(find<QPushButton>("Command1"), Qt::LeftButton);
    // Gives the queued announcement its chance to arrive before the listener is taken away.
    QCoreApplication::processEvents();
    shell::qt::installLineListener(nullptr);
    EXPECT_EQ(heard, std::vector<QString>{"Attack reset"});
    EXPECT_EQ(transcript(), before);
}

TEST_F(ChaserWidgetTest, TabIntoTheDelayOptionsLandsOnTheChosenOne)
{
    // Eight presses of Tab give nine names, the start included, and end on Text1 again, so the
    // whole ring is covered. The delay options take one stop together, at the chosen Option4.
    EXPECT_EQ(shell::qt::testing::tabStops(window, 8),
        (QStringList{"Text1", "Text2", "Command3", "Command1", "Check1", "Auto", "Option4", "List1", "Text1"}));
}

// What a screen reader's user does plays exactly as the mouse and keys do.
TEST_F(ChaserWidgetTest, AccessibleActionsAndTextEditsPlayTheDrill)
{
    using namespace shell::qt::testing;
    accessibleToggle(find<QRadioButton>("Option1"));
    EXPECT_TRUE(drill.Option1.value());
    // Switches the time stamp on, which accounts for the "[12:34:56]" before the name below; it is
    // switched off again before the scoring play.
    accessibleToggle(find<QCheckBox>("Check1"));
    auto* input = find<QLineEdit>("Text1");
    // Inserted text wakes the keeper as typed keys do.
    accessibleInsert(input, 0, "approaches left goal");
    EXPECT_TRUE(drill.Timer1.enabled());
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(transcript().last(), "[12:34:56](NickName)approaches left goal");
    accessibleToggle(find<QCheckBox>("Check1"));
    // Approach, shot and score have to be posted in this order for the score to count. The last of
    // them comes from the companion window, which shows that both windows feed the same play.
    accessibleEnter(input, "approaches left goal");
    accessibleEnter(input, "shoots left goal");
    auto* text3 = find<QLineEdit>("Text3", companion);
    accessibleInsert(text3, 0, "scores left");
    accessiblePress(find<QPushButton>("Command1", companion));
    EXPECT_EQ(transcript().mid(transcript().size() - 2),
        (QStringList{"(NickName)scores left", "--------- !!!!!! SCORES !!!!!! ------------"}));
    accessiblePress(find<QPushButton>("Command1"));
    EXPECT_EQ(drill.app.value(), 0);
}

TEST_F(ChaserWidgetTest, TheWindowFollowsItsDesign)
{
    EXPECT_EQ(window->windowTitle(), "Pellmark");
    // The design's measures go through pixels(), as the layout does, so the expected numbers can
    // be written in design units.
    EXPECT_EQ(find<QWidget>("client")->size(), QSize(pixels(7050), pixels(4755)));
    EXPECT_EQ(find<QLabel>("Label4")->text(), "Pellmark");
    EXPECT_EQ(find<QPushButton>("Command3")->text(), "Load Script Rom");
    EXPECT_EQ(find<QGroupBox>("Frame2")->title(), "Keeper Controls");
    EXPECT_EQ(find<QGroupBox>("Frame1")->title(), "Chaser Window");
    EXPECT_EQ(find<QPushButton>("Command1")->text(), "Reset");
    // Geometry is relative to the parent, so the position checked next has a meaning only together
    // with this parent.
    EXPECT_EQ(find<QPushButton>("Command1")->parentWidget()->objectName(), "Frame2");
    EXPECT_EQ(find<QPushButton>("Command1")->geometry(), QRect(pixels(480), pixels(360), pixels(1215), pixels(495)));
    EXPECT_EQ(find<QLineEdit>("Text2")->parentWidget()->objectName(), "client");
    EXPECT_EQ(find<QLineEdit>("Text2")->text(), "NickName");
    EXPECT_EQ(find<QCheckBox>("Check1")->text(), "Time");
    EXPECT_EQ(find<QListWidget>("List1")->geometry(), QRect(pixels(2280), pixels(600), pixels(4575), pixels(3375)));
    EXPECT_EQ(find<QLineEdit>("Text1")->parentWidget()->objectName(), "Frame1");
    EXPECT_EQ(find<QRadioButton>("Option10")->text(), "6.5 sec");
    EXPECT_EQ(find<QRadioButton>("Option10")->parentWidget()->objectName(), "Frame2");
    EXPECT_TRUE(find<QRadioButton>("Option4")->isChecked());
    EXPECT_EQ(find<QListWidget>("List1")->accessibleName(), "Transcript");
    EXPECT_EQ(find<QLineEdit>("Text1")->accessibleName(), "Input line");
    // The flags lie beyond the designed area, in view once the window is widened.
    for (char const* flag : {"app", "st", "sc"}) {
        auto* box = find<QCheckBox>(flag);
        // isVisibleTo() tells whether the box is hidden, not whether it lies within the window's
        // present size, so it holds for a flag beyond the edge.
        EXPECT_TRUE(box->isVisibleTo(window)) << flag;
        EXPECT_GE(box->x(), pixels(7050)) << flag;
        EXPECT_FALSE(box->isChecked()) << flag;
    }
}

TEST_F(ChaserWidgetTest, LoadScriptRomShowsTheCompanionWindowWithoutTakingTheFocus)
{
    // The practice window is still open, so closing the companion does not end the program.
    companion->close();
    EXPECT_EQ(shell.widgetOf(drill.Form2), nullptr);
    EXPECT_FALSE(session.app.hasEnded());
    QTest::mouseClick(find<QPushButton>("Command3"), Qt::LeftButton);
    // The widget is looked up anew, because the shell gave up the earlier one when the companion
    // closed.
    QWidget* reopened = shell.widgetOf(drill.Form2);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(find<QLineEdit>("Text3", reopened)->text(), "");
}

TEST_F(ChaserWidgetTest, ClosingThePracticeWindowLeavesTheProgramRunningUntilTheCompanionCloses)
{
    // The reverse of closing the companion first: the drill's own form closes, yet the program
    // lives on through the companion.
    window->close();
    EXPECT_FALSE(drill.isOpen());
    EXPECT_EQ(shell.widgetOf(drill), nullptr);
    EXPECT_FALSE(session.app.hasEnded());
    EXPECT_EQ(shell.widgetOf(drill.Form2), companion);
    EXPECT_TRUE(companion->isVisible());

    // With no window left, the session ends.
    companion->close();
    EXPECT_EQ(shell.widgetOf(drill.Form2), nullptr);
    EXPECT_TRUE(session.app.hasEnded());
}

} // namespace
} // namespace chaserdrill
