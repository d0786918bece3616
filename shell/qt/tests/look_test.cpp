#include "practice_window.h"
#include "qt/look.h"
#include "qt/qt_shell.h"
#include "qt/testing/widgets.h"
#include "testing/session.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QTextLayout>
#include <gmock/gmock.h>

namespace shell::qt {
namespace {

using shell::qt::testing::findWidget;

TEST(DesignedFontTest, EachFontIsOneInstalledFamilyThatDrawsItselfAtTheSizeAndWeightAskedFor)
{
    struct Case {
        Font font;
        QFont::Weight weight;
    };
    for (auto const& [font, weight] :
        {Case{kTitleFont, QFont::Black}, Case{kLabelFont, QFont::Normal}, Case{kControlFont, QFont::Normal}}) {
        SCOPED_TRACE(font.family + " " + std::to_string(font.points));
        QFont const& designed = designedFont(font);
        EXPECT_EQ(designed.families().size(), 1);
        EXPECT_TRUE(QFontDatabase::families().contains(designed.family())) << designed.family().toStdString();
        // Drawn by its own family's face, none put in its place.
        EXPECT_EQ(QFontInfo(designed).family().toStdString(), designed.family().toStdString());
        EXPECT_EQ(designed.pointSize(), font.points);
        EXPECT_EQ(designed.weight(), weight);
        EXPECT_EQ(&designedFont(font), &designed);
    }
}

TEST(DesignedFontTest, ACharacterItsFaceLacksIsDrawnFromAnotherFace)
{
    QFont const& font = designedFont(kControlFont);
    QRawFont const face = QRawFont::fromFont(font);
    QRawFont const other = QRawFont::fromFont(QFont("DejaVu Sans"));
    char32_t missing = 0;
    for (char32_t const candidate : {U'\u2654', U'\u2603', U'\u2230', U'\u4e2d'})
        if (!face.supportsCharacter(candidate) && other.supportsCharacter(candidate)) {
            missing = candidate;
            break;
        }
    if (!missing)
        GTEST_SKIP() << "no character here that " << font.family().toStdString() << " lacks and DejaVu Sans has";

    QTextLayout layout(QString::fromUcs4(&missing, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> const runs = layout.glyphRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_NE(runs.front().rawFont().familyName().toStdString(), font.family().toStdString());
    EXPECT_TRUE(runs.front().rawFont().supportsCharacter(missing));
}

struct Host final : Window {
    explicit Host(Application& application) : Window(application, "Form1", {"Host", {3000, 2000}}) {}
    Label Label4{*this, "Label4", {0, 0, 3000, 375}, "TITLE", {.font = kTitleFont}};
    TextBox Text1{*this, "Text1", {0, 600, 2000, 285}};
};

TEST(DesignedFontTest, ControlsAreDrawnInTheirWindowsFontOrTheControlFont)
{
    shell::testing::Session session;
    Host window{session.app};
    QtShell shell{session.app};
    window.show();
    QFont const title = findWidget<QLabel>(shell.widgetOf(window), "Label4")->font();
    EXPECT_EQ(title.family().toStdString(), designedFont(kTitleFont).family().toStdString());
    EXPECT_EQ(title.pointSize(), 12);
    // No face is as heavy as black; the heaviest there is draws it.
    EXPECT_GE(QFontInfo(title).weight(), QFont::Bold);
    QFont const input = findWidget<QLineEdit>(shell.widgetOf(window), "Text1")->font();
    EXPECT_EQ(input.family().toStdString(), designedFont(kControlFont).family().toStdString());
    EXPECT_EQ(input.pointSize(), 8);
}

} // namespace
} // namespace shell::qt
