#pragma once

// How the model's places, sizes and fonts look on a Qt screen.

#include "control.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace shell::qt {

inline QString toQt(std::string const& text)
{
    return QString::fromStdString(text);
}

// Pixels for a length in twips at the screen's logical resolution.
int pixels(int twips);

// The font of every control that its window gives none of its own.
inline Font const kControlFont{"MS Sans Serif", 8};

// The font that draws `font` of the model, at its size and weight: one family, the
// first installed of its own, its fallback and what every Linux desktop has, made
// once for each font of the model. Given a list of families, Qt asks fontconfig for
// every face that could stand in for them as soon as the font is first used; given
// one, it asks only when a character is missing from that family's face.
QFont const& designedFont(Font const& font);

// Gives `widget` the name, place, font, state and accessible name of `control`.
void applyLook(QWidget& widget, Control const& control);

} // namespace shell::qt
