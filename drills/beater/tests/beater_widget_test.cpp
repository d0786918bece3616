/*
 * Drives the drill through its Qt widgets, by mouse, keyboard, clipboard and accessibility actions
 * and by closing windows. Widgets are looked up by object name, and results are read both from the
 * drill's own controls and from the widgets that show them, so a break between the two comes to
 * light. Time still moves only when a test advances the session's clock. The companion has a
 * widget only while it is open, so a test opens it before looking anything up inside it.
 */
#include "beater_drill.h"
#include "qt/qt_shell.h"
#include "qt/testing/accessible.h"
#include "qt/testing/drill_fixture.h"
#include "qt/testing/keys.h"
#include "qt/testing/widgets.h"
#include "testing/session.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gmock/gmock.h>

namespace beaterdrill {
namespace {

using shell::qt::pixels;
using shell::qt::testing::itemsOf;

class BeaterWidgetTest : public shell::qt::testing::DrillWidgetTest<BeaterDrill> {
protected:
    // Clicks the button that opens the companion and returns its widget, which callers check for
    // null before use. Lookups inside it must pass this widget along, because both windows have a
    // "Command1".
    QWidget* openScriptRom() const
    {
        QTest::mouseClick(find<QPushButton>("Command1"), Qt::LeftButton);
        return shell.widgetOf(drill.Form2);
    }
};

TEST_F(BeaterWidgetTest, TheWindowFollowsItsDesign)
{
    EXPECT_EQ(window->windowTitle(), "Vorlash V1.0 - Qorvane ");
    EXPECT_EQ(find<QWidget>("client")->size(), QSize(pixels(7770), pixels(4770)));
    EXPECT_EQ(find<QLabel>("Label4")->text(), "Vorlash");
    EXPECT_EQ(find<QPushButton>("Command1")->text(), "Open Script Rom");
    EXPECT_EQ(find<QPushButton>("Command1")->parentWidget()->objectName(), "Frame2");
    EXPECT_EQ(find<QLineEdit>("Text1")->parentWidget()->objectName(), "Frame1");
    // geometry() is relative to the parent widget, so the same numbers in another frame would mean
    // another place. That is why the parents of some controls are checked by name too.
    EXPECT_EQ(find<QLineEdit>("Text2")->geometry(), twips(240, 1560, 1815, 285));
    // The delay options stand in two columns of the controls frame.
    EXPECT_EQ(find<QRadioButton>("Option9")->geometry(), twips(120, 1920, 1215, 195));
    EXPECT_EQ(find<QRadioButton>("Option5")->geometry(), twips(1320, 1920, 855, 195));
    EXPECT_EQ(find<QRadioButton>("Option5")->parentWidget()->objectName(), "Frame2");
    EXPECT_TRUE(find<QRadioButton>("Option4")->isChecked());
    EXPECT_EQ(
        itemsOf(find<QListWidget>("List3")), (QStringList{"-PARTS-", "head", "back", "hand", "foot", "leg", "arm"}));
    EXPECT_EQ(find<QListWidget>("List3")->accessibleName(), "Parts");
    EXPECT_EQ(transcript(), QStringList{"------ Welcome To Vorlash - Qorvane -------"});

    // The flags are out of sight at the designed size.
    auto* pending = find<QCheckBox>("Check");
    // isVisibleTo() does not depend on the window itself being on screen. Check counts as shown
    // and merely lies past the right edge, while Check2 is truly hidden.
    EXPECT_TRUE(pending->isVisibleTo(window));
    EXPECT_GE(pending->x(), find<QWidget>("client")->width());
    EXPECT_FALSE(find<QCheckBox>("Check2")->isVisibleTo(window));
    EXPECT_EQ(find<QListWidget>("List1")->accessibleName(), "Transcript");
    EXPECT_EQ(find<QLineEdit>("Text1")->accessibleName(), "Input line");
}

TEST_F(BeaterWidgetTest, TheMenuShowsItsItemsAndTheyDoNothing)
{
    auto* bar = find<QMenuBar>(nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions().front()->text(), "File");
    auto* menu = find<QMenu>("file");
    ASSERT_NE(menu, nullptr);
    QStringList shown;
    // Separators are written as "-" so that their positions are compared along with the texts.
    for (QAction const* action : menu->actions())
        shown << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(shown,
        (QStringList{"The Format is    -   hits crassle at <nicks> <part>",
            "Followed by       -    hits <samenick> <part>", "-",
            "I Appolagise fo the program - but beater is SO hard to do", "-",
            "SPELLING IS IMPORTANT - IT WONT WORK WITHOUT CORRECT SPELLING"}));
    // Every action is triggered, separators included, and the banner must still be the only line.
    for (QAction* action : menu->actions())
        action->trigger();
    EXPECT_EQ(transcript().size(), 1);
}

// The throw is typed in the practice window and confirmed in the companion, which shows that both
// work on one flag and one transcript.
TEST_F(BeaterWidgetTest, AHitTypedInEitherWindowIsJudged)
{
    auto* input = find<QLineEdit>("Text1");
    QTest::keyClicks(input, "hits crassle at Bob arm");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(input->text(), "");
    EXPECT_TRUE(drill.Check.checked());

    QWidget* scriptRom = openScriptRom();
    ASSERT_NE(scriptRom, nullptr);
    EXPECT_EQ(scriptRom->windowTitle(), "Script Rom");
    auto* text3 = find<QLineEdit>("Text3", scriptRom);
    shell::qt::testing::typeText(text3, "hits Zoë arm");
    // The companion's button submits nothing: the transcript still holds the banner and the throw,
    // and the typed line waits for Enter.
    QTest::mouseClick(find<QPushButton>("Command1", scriptRom), Qt::LeftButton);
    EXPECT_EQ(transcript().size(), 2);
    // Qt reports the keypad's key as Key_Enter and the main one as Key_Return; the two entries of
    // this test cover both.
    QTest::keyClick(text3, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(text3->text(), "");
    EXPECT_FALSE(drill.Check.checked());

    session.clock.advance(8000);
    // mid(1) passes over the banner.
    EXPECT_EQ(transcript().mid(1),
        (QStringList{"(NickName)hits crassle at Bob arm", "(NickName)hits Zoë arm", "(W-Player-Postion)Dodges Crassle",
            "----- CRASSLE HITS PLAYER -----"}));
}

// The nine delay options take a single tab stop, on the chosen Option4, since Qt moves the focus
// into an exclusive group at its checked button. The list ends on Text1 again, so the round is
// closed and no other control, such as a flag, takes the focus.
TEST_F(BeaterWidgetTest, TabIntoTheDelayOptionsLandsOnTheChosenOne)
{
    EXPECT_EQ(shell::qt::testing::tabStops(window, 7),
        (QStringList{"Text1", "Text2", "Command1", "Auto", "Option4", "List1", "List3", "Text1"}));
}

// What a screen reader's user does plays exactly as the mouse and keys do.
TEST_F(BeaterWidgetTest, AccessibleActionsAndTextEditsPlayTheDrill)
{
    using namespace shell::qt::testing;
    accessibleToggle(find<QRadioButton>("Option9"));
    // Had the toggle not reached the drill, the period would still be 4000 ms and the 2000 ms
    // below would bring no dodge.
    EXPECT_TRUE(drill.Option9.value());
    auto* input = find<QLineEdit>("Text1");
    accessibleEnter(input, "hits crassle at Bob arm");
    EXPECT_TRUE(drill.Check.checked());
    accessiblePress(find<QPushButton>("Command1"));
    QWidget* scriptRom = shell.widgetOf(drill.Form2);
    ASSERT_NE(scriptRom, nullptr);
    accessibleEnter(find<QLineEdit>("Text3", scriptRom), "hits Bob arm");
    EXPECT_FALSE(drill.Check.checked());
    // The first dodge after start waits two periods of "1 sec".
    session.clock.advance(2000);
    EXPECT_EQ(transcript().mid(transcript().size() - 2),
        (QStringList{"(W-Player-Postion)Dodges Crassle", "----- CRASSLE HITS PLAYER -----"}));
}

enum class Hit { None, Opening, FollowUp };

// Lines and nicknames that players do type, pasted through the clipboard as a player
// would: each is echoed exactly as the input line held it, and its form and length
// in characters, not bytes, make it a hit or not.
TEST_F(BeaterWidgetTest, HostileLinesAreEchoedExactlyAndJudgedByTheirCharacters)
{
    auto const paste = shell::qt::testing::pasteText;
    auto* input = find<QLineEdit>("Text1");
    QWidget* scriptRom = openScriptRom();
    ASSERT_NE(scriptRom, nullptr);
    auto* text3 = find<QLineEdit>("Text3", scriptRom);
    // "hits crassle at " takes 16 characters and " arm" takes 4, so the first case fills the input
    // exactly to its limit.
    QString const filler(input->maxLength() - 20, QChar('('));
    // A nickname of 1000 characters, made of the very marks that enclose it in the echo.
    QString const parentheses = QString("()").repeated(500);
    struct Case {
        QString nickname;
        QString line;
        Hit hit;
        // Null sends the line through the practice window's input, text3 through the companion's.
        QLineEdit* into = nullptr;
    };
    for (Case const& c : {
             // "hits crassle at 🙂 arm" has 16 + 1 + 4 = 21 characters and is a follow-up, although
             // QString stores the emoji as two units and would count 22; a second emoji makes a
             // true 22 and an opening hit. A combining accent counts by itself, so "e" with U+0301
             // reaches 22 as well. A tab after "hits" spoils a line ending in " arm", which needs
             // a space there, but not one ending in " foot".
             Case{"NickName", "hits crassle at " + filler + " arm", Hit::Opening},
             Case{"NickName", "hits crassle at " + filler + " ar", Hit::None},
             Case{"NickName", "hits crassle at 🙂🙂 arm", Hit::Opening},
             Case{"NickName", "hits crassle at 🙂 arm", Hit::FollowUp},
             Case{"NickName", "hits 🐉 foot", Hit::FollowUp},
             Case{"NickName", "hits crassle at שלום hand", Hit::Opening},
             Case{"NickName", "hits שלום leg", Hit::FollowUp},
             Case{"NickName", "hits crassle at e\u0301 arm", Hit::Opening},
             Case{"NickName", "hits e\u0301\u0301 head", Hit::FollowUp},
             Case{"NickName", "hits\tBob arm", Hit::None},
             Case{"NickName", "hits\t foot", Hit::FollowUp},
             Case{"NickName", "hits crassle at \u0001\u007f leg", Hit::Opening},
             Case{"NickName", "hits Bob arm\u0007", Hit::None},
             Case{parentheses, "hits crassle at Bob back", Hit::Opening},
             Case{parentheses, "hits (Bob) arm", Hit::FollowUp},
             Case{"", "hits crassle at Bob head", Hit::Opening},
             Case{"", "hits Bob hand", Hit::FollowUp, text3},
             Case{"a)(b", "hits crassle at 🙂🙂 arm", Hit::Opening, text3},
         }) {
        QLineEdit* into = c.into ? c.into : input;
        // The flag set and the timer stopped let each kind of line leave its own trace.
        drill.Check.setValue(1);
        // The cases share one drill, so the timer started by an earlier opening hit would
        // otherwise be taken for this line's doing.
        drill.Timer1.setEnabled(false);
        paste(find<QLineEdit>("Text2"), c.nickname);
        paste(into, c.line);
        // Read before Return empties the box. If the box had shortened or altered the pasted text,
        // the checks below would judge a different line, so the test stops there.
        QString const held = into->text();
        ASSERT_EQ(held, c.line);
        QTest::keyClick(into, Qt::Key_Return);
        // toStdString() gives UTF-8, the encoding in which the drill's line is compared.
        std::string const echo = "(" + c.nickname.toStdString() + ")" + c.line.toStdString();
        EXPECT_EQ(drill.lastLine(), echo);
        EXPECT_EQ(transcript().last(), QString::fromStdString(echo));
        EXPECT_EQ(into->text(), "");
        Hit const seen = drill.Timer1.enabled() ? Hit::Opening : drill.Check.checked() ? Hit::None : Hit::FollowUp;
        EXPECT_EQ(seen, c.hit) << c.line.left(40).toStdString();
    }
}

TEST_F(BeaterWidgetTest, ClosingThePracticeWindowClosesTheScriptRomAndEndsTheProgram)
{
    bool quit = false;
    // Set before the close, because quit has to be true as soon as close() returns.
    session.app.onQuit = [&] { quit = true; };
    ASSERT_NE(openScriptRom(), nullptr);

    window->close();
    EXPECT_FALSE(drill.Form2.isOpen());
    // The drill's window being closed is not enough; its widget must be gone too, for both
    // windows.
    EXPECT_EQ(shell.widgetOf(drill.Form2), nullptr);
    EXPECT_EQ(shell.widgetOf(drill), nullptr);
    EXPECT_TRUE(quit);
    EXPECT_TRUE(session.app.hasEnded());
}

TEST_F(BeaterWidgetTest, ClosingTheScriptRomAloneLeavesThePracticeWindowOpen)
{
    QWidget* scriptRom = openScriptRom();
    ASSERT_NE(scriptRom, nullptr);
    // The close starts at the Qt widget and not at drill.Form2. The practice window must keep the
    // very same widget afterwards.
    scriptRom->close();
    EXPECT_EQ(shell.widgetOf(drill.Form2), nullptr);
    EXPECT_EQ(shell.widgetOf(drill), window);
    EXPECT_FALSE(session.app.hasEnded());
}

} // namespace
} // namespace beaterdrill
