#pragma once

// What a screen reader, an on-screen keyboard or a dictation tool does to a widget:
// it works through the widget's accessible interface, not through key events.

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleInterface>
#include <QAccessibleTableInterface>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <vector>

namespace shell::qt::testing {

inline QAccessibleInterface* accessibleOf(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible)
        throw std::runtime_error("no accessible interface for " + widget->objectName().toStdString());
    return accessible;
}

// Carries out the accessible action `action` (QAccessibleActionInterface's
// toggleAction(), pressAction(), ...) on `widget`.
inline void doAccessibleAction(QWidget* widget, QString const& action)
{
    QAccessibleActionInterface* actions = accessibleOf(widget)->actionInterface();
    if (!actions || !actions->actionNames().contains(action))
        throw std::runtime_error(widget->objectName().toStdString() + " has no action " + action.toStdString());
    actions->doAction(action);
}

inline QAccessibleEditableTextInterface* editableTextOf(QWidget* widget)
{
    auto* text = accessibleOf(widget)->editableTextInterface();
    if (!text)
        throw std::runtime_error(widget->objectName().toStdString() + " has no editable text");
    return text;
}

inline void accessibleInsert(QWidget* widget, int offset, QString const& text)
{
    editableTextOf(widget)->insertText(offset, text);
}

inline void accessibleDelete(QWidget* widget, int start, int end)
{
    editableTextOf(widget)->deleteText(start, end);
}

inline void accessibleReplace(QWidget* widget, int start, int end, QString const& text)
{
    editableTextOf(widget)->replaceText(start, end, text);
}

// Selects row `row` of a list through its accessible table, as a screen reader's
// selection command does.
inline void accessibleSelectRow(QWidget* list, int row)
{
    auto* table = accessibleOf(list)->tableInterface();
    if (!table)
        throw std::runtime_error(list->objectName().toStdString() + " has no accessible table");
    table->selectRow(row);
}

// Presses a push button through its accessible action. Qt carries the press out as an
// animated click, which ends a moment later on Qt's event loop.
inline void accessiblePress(QAbstractButton* button)
{
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    doAccessibleAction(button, QAccessibleActionInterface::pressAction());
    if (!clicked.wait(5000))
        throw std::runtime_error(button->objectName().toStdString() + " was not clicked");
}

inline void accessibleToggle(QAbstractButton* button)
{
    doAccessibleAction(button, QAccessibleActionInterface::toggleAction());
}

// Puts `line` into the empty input line `edit` as an on-screen keyboard or dictation
// does, then presses Enter on the keyboard.
inline void accessibleEnter(QLineEdit* edit, QString const& line)
{
    accessibleInsert(edit, 0, line);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Climbs from `widget` to its window through the accessible parents, asking each
// parent where its child on the way stands among its children, as a screen reader
// asks of the source of an event; what Qt warned of meanwhile, and whether the
// climb never reached the window.
inline std::vector<std::string> warningsClimbingFrom(QWidget* widget)
{
    static std::vector<std::string> warned;
    warned.clear();
    QtMessageHandler const previous =
        qInstallMessageHandler([](QtMsgType type, QMessageLogContext const&, QString const& message) {
            if (type == QtWarningMsg)
                warned.push_back(message.toStdString());
        });
    QAccessibleInterface* at = accessibleOf(widget);
    QAccessibleInterface* const top = accessibleOf(widget->window());
    for (int depth = 0; at && at != top && depth < 32; ++depth) {
        QAccessibleInterface* const parent = at->parent();
        if (parent)
            parent->indexOfChild(at);
        at = parent;
    }
    qInstallMessageHandler(previous);
    if (at != top)
        warned.push_back("the climb never reached the window");
    return warned;
}

} // namespace shell::qt::testing
