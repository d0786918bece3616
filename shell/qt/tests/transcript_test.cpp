// The transcript as a screen reader reads it back, through the accessible objects and
// events that Qt gives a screen reader, while the lines come on the manual clock and
// the trimmer takes the oldest at seventeen.

#include "practice_window.h"
#include "qt/qt_shell.h"
#include "qt/testing/accessibility_events.h"
#include "qt/testing/accessible.h"
#include "qt/testing/widgets.h"
#include "testing/session.h"

#include <QAccessibleTableInterface>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gmock/gmock.h>

#include <algorithm>

namespace shell::qt {
namespace {

using testing::AccessibilityEvents;
using testing::accessibleOf;

// A practice window whose scripted player posts a line every half second once
// started, as orbhunt's wisket does at "0.5 sec".
struct Reader final : PracticeWindow {
    explicit Reader(Application& application) : PracticeWindow(application, "Reader", {6600, 4500}, "--- hello ---")
    {
        usePracticeControls({List1, Text1, Text2, nullptr, Timer2, {}});
        Timer1.onTick = [this] { append("(Wisket)move " + std::to_string(++moves)); };
    }

    ListBox List1{*this, "List1", {1920, 240, 4575, 3375}};
    TextBox Text1{*this, "Text1", {1920, 3720, 4575, 285}};
    TextBox Text2{*this, "Text2", {120, 240, 1575, 285}, "NickName"};
    Timer Timer1{*this, "Timer1", 500, false};
    Timer Timer2{*this, "Timer2", 1, true};
    int moves = 0;

private:
    void formLoad() override { postBanner(); }
};

class TranscriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        widget = shell.widgetOf(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
        list = testing::findWidget<QListWidget>(widget, "List1");
        input = testing::findWidget<QLineEdit>(widget, "Text1");
        session.app.dispatch([this] { window.Timer1.setEnabled(true); });
        lines(20);
    }

    // Lets `count` lines come, each in the event loop's turn.
    void lines(int count)
    {
        for (int i = 0; i < count; ++i) {
            session.clock.advance(500);
            QCoreApplication::processEvents();
        }
    }

    // The line the reader stands on, as the screen reader asks for it.
    std::string readersLine() const
    {
        QAccessibleInterface* focus = accessibleOf(list)->focusChild();
        return focus ? focus->text(QAccessible::Name).toStdString() : std::string();
    }
    std::string modelLine(int index) const { return window.List1.item(index); }
    std::string newest() const { return modelLine(window.List1.count() - 1); }

    // Shift+Tab from the input line, which goes round to the transcript, and what
    // comes of it in the event loop's turn.
    void enterByKeyboard()
    {
        QTest::keyClick(input, Qt::Key_Tab, Qt::ShiftModifier);
        QCoreApplication::processEvents();
    }

    // What each focus event is about, in order.
    static std::vector<std::string> focusNames(std::vector<AccessibilityEvents::Event> const& events)
    {
        std::vector<std::string> names;
        for (AccessibilityEvents::Event const& event : events)
            if (event.type == QAccessible::Focus)
                names.push_back(event.name.toStdString());
        return names;
    }

    // Events that would make a screen reader speak: the focus moving, a selection.
    static long moves(std::vector<AccessibilityEvents::Event> const& events)
    {
        return std::count_if(events.begin(), events.end(), [](AccessibilityEvents::Event const& event) {
            return event.type == QAccessible::Focus || event.type == QAccessible::Selection ||
                event.type == QAccessible::SelectionAdd || event.type == QAccessible::SelectionRemove;
        });
    }

    shell::testing::Session session;
    Reader window{session.app};
    QtShell shell{session.app};
    QWidget* widget = nullptr;
    QListWidget* list = nullptr;
    QLineEdit* input = nullptr;
};

TEST_F(TranscriptTest, EnteringLandsOnTheNewestLineNamedAndCountsTheLinesKept)
{
    AccessibilityEvents events;
    ASSERT_EQ(QApplication::focusWidget(), input);
    // Shift+Tab from the input line goes round to the transcript.
    enterByKeyboard();
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(readersLine(), "(Wisket)move 20");
    EXPECT_EQ(window.List1.currentRow(), 16);
    // Selected, as a screen reader that comes to a list looks for the chosen line.
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_TRUE(list->currentItem()->isSelected());
    QAccessibleInterface* const transcript = accessibleOf(list);
    EXPECT_EQ(transcript->childCount(), 17);
    EXPECT_EQ(transcript->tableInterface()->rowCount(), 17);
    // The list takes the focus, then the reader stands on the line: a screen reader
    // names the list, then the line.
    EXPECT_EQ(focusNames(events.take()), (std::vector<std::string>{"Transcript", "(Wisket)move 20"}));

    // Up reads back from there; Home and End go to the oldest and newest lines kept.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(readersLine(), "(Wisket)move 19");
    lines(3);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(readersLine(), modelLine(0));
    EXPECT_EQ(readersLine(), "(Wisket)move 7");
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(readersLine(), newest());
    EXPECT_EQ(transcript->childCount(), 17);

    // A click chooses its own line, and coming back by Tab lands on the newest again.
    QTest::keyClick(list, Qt::Key_Tab);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    EXPECT_EQ(readersLine(), modelLine(2));
    QTest::keyClick(list, Qt::Key_Tab);
    lines(1);
    enterByKeyboard();
    EXPECT_EQ(readersLine(), newest());
    // Standing there already, the reader hears it named all the same.
    QTest::keyClick(list, Qt::Key_Tab);
    events.take();
    enterByKeyboard();
    EXPECT_EQ(focusNames(events.take()), (std::vector<std::string>{"Transcript", newest()}));
}

// The fault this guards against: lines trimmed while the reader was in the list
// stayed in the widget and were all taken out as the reader left, one event after
// another, which silenced the screen reader for seconds.
TEST_F(TranscriptTest, ReadingForLongKeepsThePlaceAndLeavingSendsOnlyAHandfulOfEvents)
{
    AccessibilityEvents events;
    enterByKeyboard();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(list, Qt::Key_Up);
    std::string const read = readersLine();
    ASSERT_EQ(read, "(Wisket)move 15");
    QAccessible::Id const readObject = QAccessible::uniqueId(accessibleOf(list)->focusChild());
    events.take();

    // Half a minute at half a second: each line is a few events (the line, its row
    // coming and the oldest going, and when the reader's own line goes, the reader's
    // step: the selection and the focus moving), and the widget holds what the model
    // holds all the while.
    std::size_t busiest = 0;
    std::vector<std::string> places;
    for (int i = 0; i < 60; ++i) {
        lines(1);
        busiest = std::max(busiest, events.take().size());
        ASSERT_EQ(testing::itemsOf(list).size(), 17);
        ASSERT_EQ(testing::itemsOf(list).back().toStdString(), newest());
        ASSERT_EQ(list->currentRow(), window.List1.currentRow());
        ASSERT_EQ(accessibleOf(list)->childCount(), 17);
        if (readersLine() == read) {
            ASSERT_EQ(QAccessible::uniqueId(accessibleOf(list)->focusChild()), readObject);
        }
        if (places.empty() || places.back() != readersLine())
            places.push_back(readersLine());
    }
    EXPECT_LE(busiest, 6U);
    // The line read stays under the reader until it is the oldest and goes; then the
    // reader stands on the oldest line kept, as each goes.
    ASSERT_GE(places.size(), 2U);
    EXPECT_EQ(places.front(), read);
    EXPECT_EQ(places[1], "(Wisket)move 16");
    EXPECT_EQ(readersLine(), modelLine(0));
    EXPECT_TRUE(list->currentItem()->isSelected());
    // The screen reader finds each line where the list shows it, and hears where End
    // and Home go.
    QAccessibleInterface* const transcript = accessibleOf(list);
    for (int row = 0; row < transcript->childCount(); ++row)
        ASSERT_EQ(transcript->child(row)->text(QAccessible::Name).toStdString(), modelLine(row)) << row;
    events.take();
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(focusNames(events.take()), (std::vector<std::string>{newest(), modelLine(0)}));

    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), input);
    std::vector<AccessibilityEvents::Event> const leaving = events.take();
    EXPECT_LE(leaving.size(), 5U);
    EXPECT_EQ(moves(leaving), 1) << "only the input line takes the focus";
    // Lines go on coming as before once the reader has left, and the reader's place
    // goes on moving with them without a word, which would take the screen reader away
    // from the input line.
    lines(2);
    std::vector<AccessibilityEvents::Event> const outside = events.take();
    EXPECT_LE(outside.size(), 2U * 6U);
    EXPECT_EQ(moves(outside), 0);
    EXPECT_EQ(readersLine(), modelLine(0));
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
}

} // namespace
} // namespace shell::qt
