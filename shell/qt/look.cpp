/*
 * Turns the model's designed fonts and places into Qt's and puts them on widgets. applyLook
 * converts a control's rectangle through pixels and takes its font from designedFont, which asks
 * drawingFamily for an installed family once per distinct font and keeps the result. The font
 * lookups need the QGuiApplication to exist.
 */
#include "qt/look.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>

#include <map>
#include <tuple>

namespace shell::qt {

namespace {

// The first family of `font`, its fallback and what every Linux desktop has, that is
// installed, as the font database spells it. Where none is, the family that
// fontconfig puts in place of the designed one.
QString drawingFamily(Font const& font)
{
    static QStringList const installed = QFontDatabase::families();
    QStringList wanted{toQt(font.family)};
    if (!font.fallback.empty())
        wanted << toQt(font.fallback);
    wanted << "Liberation Sans"
           << "DejaVu Sans";
    for (QString const& family : wanted)
        for (QString const& present : installed)
            if (present.compare(family, Qt::CaseInsensitive) == 0)
                return present;
    return QFontInfo(QFont(wanted.front())).family();
}

} // namespace

int pixels(int twips)
{
    QScreen const* screen = QGuiApplication::primaryScreen();
    double const dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // A twip is 1/1440 inch: at 96 dpi, 100 twips give 6.67, and adding 0.5 before the cut makes
    // 7.
    return static_cast<int>(twips * dpi / 1440.0 + 0.5);
}

QFont const& designedFont(Font const& font)
{
    using Key = std::tuple<std::string, int, FontWeight, std::string>;
    // Entries are never removed and a map's nodes do not move, so the returned references stay
    // good as more fonts are added.
    static std::map<Key, QFont> made;
    Key key{font.family, font.points, font.weight, font.fallback};
    if (auto const found = made.find(key); found != made.end())
        return found->second;
    QFont const drawn(
        drawingFamily(font), font.points, font.weight == FontWeight::Black ? QFont::Black : QFont::Normal);
    return made.emplace(std::move(key), drawn).first->second;
}

void applyLook(QWidget& widget, Control const& control)
{
    Look const& look = control.look();
    widget.setObjectName(toQt(control.name()));
    Rect const& r = control.rect();
    widget.setGeometry(pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height));
    if (!look.font.family.empty())
        widget.setFont(designedFont(look.font));
    widget.setEnabled(look.enabled);
    if (!look.accessibleName.empty())
        widget.setAccessibleName(toQt(look.accessibleName));
    // Comes last, so that a widget shown here already has its place, font and name.
    widget.setVisible(look.visible);
}

} // namespace shell::qt
