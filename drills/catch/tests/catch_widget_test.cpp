#include "catch_drill.h"
#include "drill_bridge.h"
#include "qt/qt_shell.h"
#include "qt/testing/accessible.h"
#include "qt/testing/drill_fixture.h"
#include "qt/testing/keys.h"
#include "qt/testing/widgets.h"
#include "testing/fake_channel.h"
#include "testing/session.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gmock/gmock.h>

namespace catchdrill {
namespace {

using shell::qt::pixels;

using CatchWidgetTest = shell::qt::testing::DrillWidgetTest<CatchDrill>;

TEST_F(CatchWidgetTest, TypingAndEnterEchoTheLine)
{
    auto* input = find<QLineEdit>("Text1");
    QTest::keyClicks(input, "::up::");
    EXPECT_EQ(drill.Text1.text(), "::up::");
    QTest::keyClick(input, Qt::Key_Return);
    shell::qt::testing::typeText(input, "é");
    QTest::keyClick(input, Qt::Key_Enter, Qt::KeypadModifier);
    // The transcript opens with a line of the drill's own, which mid(1) skips. Return and the
    // keypad's Enter must both send the line and leave the box empty.
    EXPECT_EQ(transcript().mid(1), (QStringList{"(NickName)::up::", "(NickName)é"}));
    EXPECT_EQ(input->text(), "");
}

TEST_F(CatchWidgetTest, StartWisketTogglesAndTheChosenPeriodDrivesTheMoves)
{
    auto* button = find<QPushButton>("Command1");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Stop Wisket");
    // The period is chosen after the start, so this also covers a change while the drill is
    // running.
    QTest::mouseClick(find<QRadioButton>("Option1"), Qt::LeftButton);
    EXPECT_TRUE(find<QRadioButton>("Option1")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("Option4")->isChecked());
    session.clock.advance(500);
    // The opening line and one move make two; the next 500 ms bring the third.
    EXPECT_EQ(transcript().size(), 2);
    session.clock.advance(500);
    EXPECT_EQ(transcript().size(), 3);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Start Wisket");
}

TEST_F(CatchWidgetTest, TheWindowFollowsItsDesign)
{
    EXPECT_EQ(window->windowTitle(), "Orbhunt");
    // Sizes and positions are given in the design's units, and pixels() converts them just as the
    // expected values need.
    EXPECT_EQ(find<QWidget>("client")->size(), QSize(pixels(8670), pixels(4755)));
    // Qt reports geometry relative to the parent widget, so this position counts from Frame2,
    // which the next check confirms as the parent.
    EXPECT_EQ(find<QPushButton>("Command1")->geometry(), QRect(pixels(240), pixels(360), pixels(1215), pixels(495)));
    EXPECT_EQ(find<QPushButton>("Command1")->parentWidget()->objectName(), "Frame2");
    EXPECT_EQ(find<QLineEdit>("Text1")->parentWidget()->objectName(), "Frame1");
    EXPECT_EQ(find<QLabel>("gotf")->text(), "0");
    // A screen reader reads what the number counts.
    EXPECT_EQ(find<QLabel>("gotf")->accessibleName(), "streak 0");
    // It is the window's status, which a screen reader reads on demand.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find<QLabel>("gotf"))->role(), QAccessible::StatusBar);
    // Asks whether the widget would show if the window did, so the answer doesn't depend on the
    // window being on screen.
    EXPECT_FALSE(find<QListWidget>("List2")->isVisibleTo(window));
    EXPECT_FALSE(find<QCheckBox>("Check2")->isVisibleTo(window));
    EXPECT_EQ(find<QListWidget>("List1")->accessibleName(), "Transcript");
    EXPECT_EQ(find<QLineEdit>("Text1")->accessibleName(), "Input line");
    EXPECT_EQ(find<QLineEdit>("Text2")->accessibleName(), "NickName");
}

TEST_F(CatchWidgetTest, TheFocusStartsInTheInputLineAndTabRunsThroughTheControls)
{
    EXPECT_EQ(window->focusWidget(), find<QLineEdit>("Text1"));
    // Tab into the delay options lands on the chosen one.
    EXPECT_EQ(shell::qt::testing::tabStops(window, 7),
        (QStringList{"Text1", "Text2", "Command1", "Check1", "Auto", "Option4", "List1", "Text1"}));
}

// The auto choice is a check box like any other: named for a screen reader, it
// reaches the model as a click or a screen reader's toggle does, and the model's own
// change of it comes back to the widget.
TEST_F(CatchWidgetTest, TheAutoChoiceIsNamedAndReachesTheModelAsAClickDoes)
{
    auto* box = find<QCheckBox>("Auto");
    EXPECT_EQ(box->accessibleName(), "auto delay");
    EXPECT_EQ(box->parentWidget()->objectName(), "Frame2");
    shell::qt::testing::accessibleToggle(box);
    EXPECT_TRUE(drill.Auto.checked());
    EXPECT_EQ(window->windowTitle(), "Orbhunt - auto: 2 sec");
    QTest::mouseClick(find<QRadioButton>("Option5"), Qt::LeftButton);
    EXPECT_FALSE(drill.Auto.checked());
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(window->windowTitle(), "Orbhunt");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(drill.Auto.checked());
    EXPECT_EQ(window->windowTitle(), "Orbhunt - auto: 2.5 sec");
}

TEST_F(CatchWidgetTest, TheTranscriptKeepsItsNewestLineInView)
{
    auto* input = find<QLineEdit>("Text1");
    auto* list = find<QListWidget>("List1");
    // Shorter than seventeen lines, as a large font would make it.
    list->resize(list->width(), 60);
    for (int i = 0; i < 20; ++i) {
        QTest::keyClicks(input, "::up::");
        QTest::keyClick(input, Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    // Twenty echoes and the opening line would make 21, but the list keeps 17, so item 16 is the
    // newest and item 0 the oldest kept. The test stops here on another count, because the rows
    // read below might not exist.
    ASSERT_EQ(list->count(), 17);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(16))));
    EXPECT_FALSE(list->viewport()->rect().contains(list->visualItemRect(list->item(0))));
}

TEST_F(CatchWidgetTest, TheTimeOptionStampsLines)
{
    QTest::mouseClick(find<QCheckBox>("Check1"), Qt::LeftButton);
    EXPECT_TRUE(drill.Check1.checked());
    EXPECT_TRUE(find<QCheckBox>("Check1")->isChecked());
    QTest::keyClicks(find<QLineEdit>("Text1"), "hi");
    QTest::keyClick(find<QLineEdit>("Text1"), Qt::Key_Return);
    // The stamp goes before the nickname. It can be a fixed text because nothing in this test
    // advances the clock.
    EXPECT_EQ(transcript().last(), "[12:34:56](NickName)hi");
}

// Lines that players do type, pasted through the clipboard as a player would, are
// echoed exactly as the input line held them.
TEST_F(CatchWidgetTest, HostileLinesAreEchoedExactly)
{
    auto* input = find<QLineEdit>("Text1");
    auto* nickname = find<QLineEdit>("Text2");
    auto const paste = shell::qt::testing::pasteText;
    // Fills the box to its limit with the character that also opens the echo's nickname.
    QString const longest(input->maxLength(), QChar('('));
    // 333 times three characters and one more make a nickname of 1000, full of the brackets that
    // the echo itself puts around a name.
    QString const bigNickname = QString("(a)").repeated(333) + "b";
    struct Case {
        QString nickname;
        QString line;
    };
    // The cases cover characters outside the basic plane, right-to-left text, stacked combining
    // accents, an empty nickname, control characters, and a very long nickname and line.
    for (Case const& c : {Case{"NickName", "🙂🙂 ::up:: 🐉"}, Case{"NickName", "שלום ::left::"},
             Case{"NickName", "e\u0301\u0301::up::"}, Case{"", "::catches::"}, Case{"NickName", "a\tb\u0001c\u007f"},
             Case{bigNickname, "::up::"}, Case{"Zoë", longest}}) {
        paste(nickname, c.nickname);
        paste(input, c.line);
        // The expected echo is built from what the box kept, not from the pasted text, since a
        // line edit may alter a paste. It has to be read before Return, which empties the box.
        QString const held = input->text();
        EXPECT_EQ(QString::fromStdString(drill.Text1.text()), held);
        QTest::keyClick(input, Qt::Key_Return);
        std::string const echo = "(" + c.nickname.toStdString() + ")" + held.toStdString();
        // A catch draws its verdict below the echo.
        bool const judged = drill.lastLine() == "------ NO CATCH ------";
        EXPECT_EQ(judged ? drill.lineBeforeLast() : drill.lastLine(), echo);
        // With a verdict at the end, the echo is the second line from the bottom.
        EXPECT_EQ(transcript().at(transcript().size() - (judged ? 2 : 1)), QString::fromStdString(echo));
    }
    // The empty nickname's catch was judged like any other.
    EXPECT_TRUE(transcript().contains("------ NO CATCH ------"));
}

// Qt's line edit keeps the line breaks of a paste, and the model has them as it
// shows them. Alone, the drill echoes what the box holds as one line, which is no
// move; joined to a channel, the host's paste goes out as one message a line.
TEST_F(CatchWidgetTest, AMultiLinePasteIsOneLineAloneAndAMessageALineInAChannel)
{
    auto* input = find<QLineEdit>("Text1");
    shell::qt::testing::pasteLine(input, "::up::\n::left::");
    // The line break stays inside a single transcript entry.
    EXPECT_EQ(drill.lastLine(), "(NickName)::up::\n::left::");

    chat::testing::FakeChannel channel{session.app.scheduler()};
    // From here on, Return sends the box's text to the channel, and the drill shows it under the
    // name given to the bridge.
    chat::DrillBridge bridge(drill, channel, "Wisket");
    shell::qt::testing::pasteText(input, "hello\nthere\r\n\nall\n");
    EXPECT_EQ(QString::fromStdString(drill.Text1.text()), input->text());
    QTest::keyClick(input, Qt::Key_Return);
    // The paste holds a carriage return, an empty line and a trailing break; none of them may
    // reach the channel, so three messages remain.
    EXPECT_THAT(channel.chatted, ::testing::ElementsAre("hello", "there", "all"));
    EXPECT_EQ(
        transcript().mid(transcript().size() - 3), (QStringList{"(Wisket)hello", "(Wisket)there", "(Wisket)all"}));
    EXPECT_EQ(input->text(), "");

    // The nickname box shows the trainee's new nickname.
    channel.rename("NickName", "Bob");
    EXPECT_EQ(find<QLineEdit>("Text2")->text(), "Bob");
    EXPECT_EQ(transcript().last(), "*** NickName is now known as Bob");
}

// What a screen reader's user does plays exactly as the mouse and keys do.
TEST_F(CatchWidgetTest, AccessibleActionsAndTextEditsPlayTheDrill)
{
    using namespace shell::qt::testing;
    auto* input = find<QLineEdit>("Text1");
    accessibleToggle(find<QCheckBox>("Check1"));
    EXPECT_TRUE(drill.Check1.checked());
    accessibleEnter(input, "hello");
    EXPECT_EQ(transcript().last(), "[12:34:56](NickName)hello");
    // The stamp is switched off again because the loop below cuts the move out by the length of
    // "(Wisket)", which fits only if the line starts with that name.
    accessibleToggle(find<QCheckBox>("Check1"));
    EXPECT_FALSE(drill.Check1.checked());

    accessibleToggle(find<QRadioButton>("Option1"));
    EXPECT_TRUE(drill.Option1.value());
    EXPECT_FALSE(find<QRadioButton>("Option4")->isChecked());
    accessiblePress(find<QPushButton>("Command1"));
    EXPECT_EQ(drill.Command1.caption(), "Stop Wisket");
    // Each round waits one period of 500 ms, copies the move just posted and so lengthens the
    // streak by one. The streak of three is what the catch below relies on.
    for (int follow = 1; follow <= 3; ++follow) {
        session.clock.advance(500);
        std::string const move = drill.lastLine().substr(std::string("(Wisket)").size());
        accessibleEnter(input, QString::fromStdString(move));
        EXPECT_EQ(drill.streak, follow);
    }
    EXPECT_EQ(find<QLabel>("gotf")->accessibleName(), "streak 3");
    accessibleEnter(input, "::catches::");
    EXPECT_EQ(transcript().last(), "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------");
    // A successful catch also stops the drill, which the button has to show.
    EXPECT_EQ(find<QPushButton>("Command1")->text(), "Start Wisket");
}

TEST_F(CatchWidgetTest, ClosingTheWindowEndsTheProgram)
{
    window->close();
    EXPECT_TRUE(session.app.hasEnded());
    // The drill object outlives its window and can still be asked for its state, while the shell
    // no longer has a widget for it.
    EXPECT_FALSE(drill.isOpen());
    EXPECT_EQ(shell.widgetOf(drill), nullptr);
}

} // namespace
} // namespace catchdrill
