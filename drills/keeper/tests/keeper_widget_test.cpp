/*
 * Drives the keeper drill through its real Qt widgets and checks captions, layout, the drill's own
 * state and the transcript. Where the outcome depends on the chaser, a test queues the random
 * number that decides the play before it starts the chaser, then advances the session's clock by
 * whole periods of the chosen speed, so that no real waiting is involved. Typed lines and chaser
 * lines end up in the same transcript, which is where most results are read.
 */
#include "keeper_drill.h"
#include "qt/qt_shell.h"
#include "qt/testing/accessible.h"
#include "qt/testing/drill_fixture.h"
#include "qt/testing/widgets.h"
#include "testing/session.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gmock/gmock.h>

namespace keeperdrill {
namespace {

using shell::qt::pixels;

class KeeperWidgetTest : public shell::qt::testing::DrillWidgetTest<KeeperDrill> {
protected:
    void typeLine(char const* line)
    {
        // The keys go straight to Text1, so the test need not focus it first; Return is what
        // submits the line.
        QTest::keyClicks(find<QLineEdit>("Text1"), line);
        QTest::keyClick(find<QLineEdit>("Text1"), Qt::Key_Return);
    }
};

TEST_F(KeeperWidgetTest, TheWindowFollowsItsDesign)
{
    EXPECT_EQ(window->windowTitle(), "Wardhold");
    EXPECT_EQ(find<QWidget>("client")->size(), QSize(pixels(6630), pixels(4740)));
    EXPECT_EQ(find<QLabel>("Label4")->text(), "WARDHOLD");
    EXPECT_EQ(find<QPushButton>("Command1")->text(), "Start Chaser");
    // A child's geometry is relative to its parent, so these numbers mean the right place only
    // together with the Frame2 check below.
    EXPECT_EQ(find<QPushButton>("Command1")->geometry(), twips(240, 360, 1215, 495));
    EXPECT_EQ(find<QPushButton>("Command1")->parentWidget()->objectName(), "Frame2");
    EXPECT_EQ(find<QRadioButton>("Option3")->geometry(), twips(480, 3000, 975, 195));
    EXPECT_TRUE(find<QRadioButton>("Option2")->isChecked());
    EXPECT_EQ(find<QLineEdit>("Text1")->parentWidget()->objectName(), "Frame1");
    EXPECT_EQ(find<QCheckBox>("Check1")->text(), "Check1");
    EXPECT_EQ(find<QCheckBox>("Check1")->geometry(), twips(7440, 240, 255, 195));
    EXPECT_EQ(find<QCheckBox>("scores")->geometry(), twips(4560, 6000, 1095, 375));
    for (char const* flag : {"a", "b", "scores"})
        EXPECT_EQ(find<QCheckBox>(flag)->text(), "Check3") << flag;
    // isVisibleTo asks whether the box itself is hidden, whatever the state of the window, so an
    // unshown window could not make this pass.
    EXPECT_FALSE(find<QCheckBox>("Check2")->isVisibleTo(window));
}

TEST_F(KeeperWidgetTest, EnlargingTheWindowBringsTheFlagsIntoView)
{
    auto* client = find<QWidget>("client");
    char const* const beyond[] = {"Check1", "a", "b", "scores"};
    // In design units the client is 6630 by 4740: Check1 starts at x 7440, past the right edge,
    // and scores at y 6000, below the bottom.
    for (char const* name : beyond)
        EXPECT_FALSE(client->rect().intersects(find<QCheckBox>(name)->geometry())) << name;

    window->resize(pixels(8400), pixels(7200));
    QCoreApplication::processEvents();
    for (char const* name : beyond) {
        auto* box = find<QCheckBox>(name);
        EXPECT_TRUE(box->isVisible()) << name;
        // Qt calls a widget visible even when its parent clips it or a sibling covers it, so the
        // hit test at its centre is what proves it can be clicked.
        EXPECT_EQ(client->childAt(box->geometry().center()), box) << name;
    }

    QTest::mouseClick(find<QCheckBox>("a"), Qt::LeftButton);
    EXPECT_TRUE(drill.a.checked());
    EXPECT_TRUE(find<QCheckBox>("a")->isChecked());
    QTest::mouseClick(find<QCheckBox>("Check1"), Qt::LeftButton);
    typeLine("hi");
    EXPECT_EQ(transcript().last(), "[12:34:56](NickName)hi");
}

TEST_F(KeeperWidgetTest, AKeeperGetsReadyAndBlocksThroughTheWidgets)
{
    auto* button = find<QPushButton>("Command1");
    session.random.queue(0.6); // the right-goal play
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Stop Chaser");
    QTest::mouseClick(find<QRadioButton>("Option1"), Qt::LeftButton);
    EXPECT_FALSE(find<QRadioButton>("Option2")->isChecked());
    // Option1 was picked after the start, and the steps are counted at 1500 ms from there: three
    // of them bring the approach.
    session.clock.advance(3 * 1500);
    EXPECT_EQ(transcript().last(), "(E-Chaser)Approaches right goal");
    typeLine("gets ready");
    session.clock.advance(1500);
    typeLine("blocks right");
    EXPECT_EQ(transcript().mid(transcript().size() - 2),
        (QStringList{"(NickName)blocks right", "---------- KEEPER BLOCKS GOAL --------"}));
    // The chaser's lines run on to the score even after a block, and the end of the play restores
    // the caption without a click.
    session.clock.advance(1500);
    EXPECT_EQ(transcript().last(), "(E-Chaser)Scores right");
    EXPECT_EQ(button->text(), "Start Chaser");
}

TEST_F(KeeperWidgetTest, TabIntoTheSpeedsLandsOnTheChosenOne)
{
    // Six steps give seven names, the starting one included. Text1 at both ends shows that the
    // path closes, and Option2 is the only speed on it because it is the checked one.
    EXPECT_EQ(shell::qt::testing::tabStops(window, 6),
        (QStringList{"Text1", "Text2", "Command1", "Auto", "Option2", "List1", "Text1"}));
}

// What a screen reader's user does plays exactly as the mouse and keys do.
TEST_F(KeeperWidgetTest, AccessibleActionsAndTextEditsPlayTheDrill)
{
    using namespace shell::qt::testing;
    session.random.queue(0.1); // the left-goal play
    accessibleToggle(find<QRadioButton>("Option3"));
    EXPECT_TRUE(drill.Option3.value());
    accessiblePress(find<QPushButton>("Command1"));
    EXPECT_EQ(drill.Command1.caption(), "Stop Chaser");
    session.clock.advance(3 * 4000);
    EXPECT_EQ(transcript().last(), "(E-Chaser)Approaches left goal");
    auto* input = find<QLineEdit>("Text1");
    accessibleEnter(input, "gets ready");
    session.clock.advance(4000);
    accessibleEnter(input, "blocks left");
    EXPECT_EQ(transcript().last(), "---------- KEEPER BLOCKS GOAL --------");
}

} // namespace
} // namespace keeperdrill
