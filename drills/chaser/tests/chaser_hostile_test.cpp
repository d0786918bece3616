#include "chaser_drill.h"
#include "qt/qt_shell.h"
#include "qt/testing/drill_fixture.h"
#include "qt/testing/keys.h"
#include "qt/testing/widgets.h"
#include "testing/session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

namespace chaserdrill {
namespace {

enum class Seen { Nothing, Approach, Shot, Score };

using shell::qt::testing::pasteLine;
using shell::qt::testing::pasteText;
using ChaserHostileInputTest = shell::qt::testing::DrillWidgetTest<ChaserDrill>;

// Lines and nicknames that players do type, pasted through the clipboard into either
// input line as a player would: each is echoed exactly as it was held, and the judge
// takes it for a move exactly when it is the move's chat line under that nickname.
// A score shows only after an approach and a shot, so a line that may be one comes
// after both.
TEST_F(ChaserHostileInputTest, LinesAreEchoedExactlyAndJudgedByTheirWholeText)
{
    QWidget* companion = shell.widgetOf(drill.Form2);
    ASSERT_NE(companion, nullptr);
    auto* input = find<QLineEdit>("Text1");
    auto* nickname = find<QLineEdit>("Text2");
    auto* text3 = find<QLineEdit>("Text3", companion);
    auto* reset = find<QPushButton>("Command1");
    auto* list = find<QListWidget>("List1");

    QString const longest(input->maxLength(), QChar('('));
    QString const padded = "approaches left goal" + QString(input->maxLength() - 20, QChar(' '));
    QString const parentheses = QString("()").repeated(500);
    struct Case {
        QString nickname;
        QString line;
        Seen seen;
        bool afterAttack = false;
        QLineEdit* into = nullptr;
    };
    for (Case const& c : {
             Case{"NickName", longest, Seen::Nothing},
             Case{"NickName", padded, Seen::Nothing},
             Case{"🙂🐉", "approaches left goal", Seen::Approach},
             Case{"NickName", "approaches left goal 🙂", Seen::Nothing},
             Case{"שלום", "shoots right goal", Seen::Shot},
             Case{"NickName", "shoots right goal\u200F", Seen::Nothing},
             Case{"e\u0301", "scores center", Seen::Score, true},
             Case{"NickName", "scores cente\u0301r", Seen::Nothing, true},
             Case{"NickName", "approaches\tleft goal", Seen::Nothing},
             Case{"NickName", "\u0001shoots left goal", Seen::Nothing},
             Case{"NickName", "scores left\u007f", Seen::Nothing, true},
             Case{parentheses, "approaches center goal", Seen::Approach},
             Case{parentheses, "scores right", Seen::Score, true, text3},
             Case{"", "shoots center goal", Seen::Shot, false, text3},
             Case{"", "scores left", Seen::Score, true},
         }) {
        QLineEdit* into = c.into ? c.into : input;
        // A chat line first, so that the last case's move no longer stands last and the
        // reset sticks.
        pasteText(nickname, c.nickname);
        pasteLine(input, "hi");
        QTest::mouseClick(reset, Qt::LeftButton);
        if (c.afterAttack) {
            pasteLine(input, "approaches right goal");
            pasteLine(input, "shoots left goal");
        }
        pasteText(into, c.line);
        QString const held = into->text();
        ASSERT_EQ(held, c.line);
        QTest::keyClick(into, Qt::Key_Return);
        std::string const echo = "(" + c.nickname.toStdString() + ")" + c.line.toStdString();
        bool const scored = c.seen == Seen::Score;
        // A score draws its verdict below the echo.
        EXPECT_EQ(scored ? drill.lineBeforeLast() : drill.lastLine(), echo);
        EXPECT_EQ(list->item(list->count() - (scored ? 2 : 1))->text(), QString::fromStdString(echo));
        EXPECT_EQ(into->text(), "");
        if (scored)
            EXPECT_EQ(drill.lastLine(), "--------- !!!!!! SCORES !!!!!! ------------");
        else if (c.afterAttack)
            EXPECT_TRUE(drill.app.checked() && drill.st.checked()) << c.line.toStdString();
        else
            EXPECT_EQ(std::pair(drill.app.checked(), drill.st.checked()),
                std::pair(c.seen == Seen::Approach, c.seen == Seen::Shot))
                << c.line.left(40).toStdString();
    }
}

} // namespace
} // namespace chaserdrill
