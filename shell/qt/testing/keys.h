#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace shell::qt::testing {

// Types `text` into `widget` as a keyboard does, one key event per character, for
// any character (QTest's own typing takes only ASCII).
inline void typeText(QWidget* widget, QString const& text)
{
    for (QChar const character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace shell::qt::testing
