#pragma once

// How the model's places, sizes and fonts look on a Qt screen.

#include "control.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace shell::qt {

inline QString toQt(std::string const& text)
{
    return QString::fromStdString(text);
}

// Pixels for a length in twips at the screen's logical resolution.
int pixels(int twips);

// The families of `wanted` that are installed, in their order, or all of them when
// none is. Qt resolves each requested family that is not installed through
// fontconfig, which slows start-up and does not change the font it picks.
QStringList installedFamilies(QStringList const& wanted);

// The families to ask for a font of the model: its own, its fallback, then what
// every Linux desktop has.
QStringList fontFamilies(Font const& font);

// Gives `widget` the name, place, font, state and accessible name of `control`.
void applyLook(QWidget& widget, Control const& control);

} // namespace shell::qt
