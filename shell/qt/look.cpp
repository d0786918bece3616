/*
 * Carries a control's look over to a Qt widget. applyLook converts each edge of the place with
 * pixels and takes the font's names from fontFamilies, which has installedFamilies narrow them to
 * those present.
 */
#include "qt/look.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace shell::qt {

int pixels(int twips)
{
    QScreen const* screen = QGuiApplication::primaryScreen();
    double const dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // At 96 dots per inch 1440 twips give 96 pixels and 15 give 1. Adding 0.5 before the cast
    // rounds lengths of zero or more to the nearest pixel.
    return static_cast<int>(twips * dpi / 1440.0 + 0.5);
}

QStringList installedFamilies(QStringList const& wanted)
{
    // Read once, at the first call, so fonts installed later go unseen.
    static QStringList const installed = QFontDatabase::families();
    QStringList found;
    for (QString const& family : wanted)
        if (installed.contains(family, Qt::CaseInsensitive))
            found << family;
    return found.isEmpty() ? wanted : found;
}

QStringList fontFamilies(Font const& font)
{
    QStringList wanted{toQt(font.family)};
    if (!font.fallback.empty())
        wanted << toQt(font.fallback);
    wanted << "Liberation Sans"
           << "DejaVu Sans";
    return installedFamilies(wanted);
}

void applyLook(QWidget& widget, Control const& control)
{
    Look const& look = control.look();
    widget.setObjectName(toQt(control.name()));
    Rect const& r = control.rect();
    widget.setGeometry(pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height));
    if (!look.font.family.empty()) {
        QFont font = widget.font();
        font.setFamilies(fontFamilies(look.font));
        font.setPointSize(look.font.points);
        if (look.font.weight == FontWeight::Black)
            font.setWeight(QFont::Black);
        widget.setFont(font);
    }
    widget.setEnabled(look.enabled);
    if (!look.accessibleName.empty())
        widget.setAccessibleName(toQt(look.accessibleName));
    widget.setVisible(look.visible);
}

} // namespace shell::qt
