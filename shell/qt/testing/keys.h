#pragma once

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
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

// Replaces the text of `into` with `text` through the clipboard, as a player who
// pastes does.
inline void pasteText(QLineEdit* into, QString const& text)
{
    into->selectAll();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(into, Qt::Key_V, Qt::ControlModifier);
}

// Pastes `text` into `into` and presses Enter.
inline void pasteLine(QLineEdit* into, QString const& text)
{
    pasteText(into, text);
    QTest::keyClick(into, Qt::Key_Return);
}

} // namespace shell::qt::testing
