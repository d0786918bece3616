#include "keeper_drill.h"
#include "qt/qt_shell.h"
#include "qt/testing/drill_fixture.h"
#include "qt/testing/keys.h"
#include "qt/testing/widgets.h"
#include "testing/session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gmock/gmock.h>

namespace keeperdrill {
namespace {

enum class Seen { Nothing, Ready, Block };

using shell::qt::testing::pasteText;
using KeeperHostileInputTest = shell::qt::testing::DrillWidgetTest<KeeperDrill>;

// Lines and nicknames that players do type, pasted through the clipboard as a player
// would: each is echoed exactly as it was held, and the judge takes it for a keeper
// move exactly when it is the move's chat line under that nickname, directly below
// the chaser line it answers. The chaser lines come from a player named E-Chaser,
// since the judge compares text only.
TEST_F(KeeperHostileInputTest, LinesAreEchoedExactlyAndJudgedByTheirWholeText)
{
    auto* input = find<QLineEdit>("Text1");
    auto* nickname = find<QLineEdit>("Text2");
    auto* list = find<QListWidget>("List1");
    auto const enterLine = [input](QString const& text) { shell::qt::testing::pasteLine(input, text); };

    QString const longest(input->maxLength(), QChar('('));
    QString const parentheses = QString(")(").repeated(500);
    struct Case {
        QString nickname;
        QString line;
        QString below;
        Seen seen;
    };
    for (Case const& c : {
             Case{"NickName", longest, "Approaches left goal", Seen::Nothing},
             Case{"🙂🐉", "gets ready", "Approaches center goal", Seen::Ready},
             Case{"NickName", "gets ready 🙂", "Approaches center goal", Seen::Nothing},
             Case{"שלום", "blocks right", "Shoots right goal", Seen::Block},
             Case{"NickName", "blocks\tright", "Shoots right goal", Seen::Nothing},
             Case{"e\u0301", "blocks center", "Shoots center goal", Seen::Block},
             Case{"NickName", "blocks cente\u0301r", "Shoots center goal", Seen::Nothing},
             Case{"NickName", "gets ready\u0007", "Approaches right goal", Seen::Nothing},
             Case{"\u0001\u007f", "gets ready", "Approaches right goal", Seen::Ready},
             Case{parentheses, "blocks left", "Shoots left goal", Seen::Block},
             Case{"", "gets ready", "Approaches left goal", Seen::Ready},
             Case{"", "blocks left", "Fake Shoots left goal", Seen::Nothing},
         }) {
        pasteText(nickname, "E-Chaser");
        enterLine(c.below);
        // Cleared once the last case's move no longer stands last, so that it stays
        // clear.
        drill.a.setValue(0);
        pasteText(nickname, c.nickname);
        pasteText(input, c.line);
        ASSERT_EQ(input->text(), c.line);
        QTest::keyClick(input, Qt::Key_Return);
        std::string const echo = "(" + c.nickname.toStdString() + ")" + c.line.toStdString();
        bool const blocked = c.seen == Seen::Block;
        // A block with no "gets ready" on record draws its verdict below the echo.
        EXPECT_EQ(blocked ? drill.lineBeforeLast() : drill.lastLine(), echo);
        EXPECT_EQ(list->item(list->count() - (blocked ? 2 : 1))->text(), QString::fromStdString(echo));
        EXPECT_EQ(input->text(), "");
        EXPECT_EQ(drill.lastLine() == "---- KEEPER NOT READY ----", blocked) << c.line.left(40).toStdString();
        EXPECT_EQ(drill.a.checked(), c.seen == Seen::Ready) << c.line.left(40).toStdString();
    }
}

} // namespace
} // namespace keeperdrill
