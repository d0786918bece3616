#pragma once

// Finding a control's widget and reading a list's lines, as every widget test does.

#include <QApplication>
#include <QListWidget>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace shell::qt::testing {

// The widget of the control named `name` inside `in`. A missing one throws, which
// fails the test that asked for it rather than crashing the whole run.
template <class W> W* findWidget(QWidget const* in, char const* name)
{
    W* widget = in ? in->findChild<W*>(name) : nullptr;
    if (!widget)
        throw std::runtime_error(std::string("no widget named ") + name);
    return widget;
}

// The lines of a list widget, oldest first.
inline QStringList itemsOf(QListWidget const* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// The widgets that the Tab key visits in `window`, starting from where the focus
// stands: that widget first, then `count` presses of Tab.
inline QStringList tabStops(QWidget* window, int count)
{
    QStringList stops;
    QWidget* focus = window->focusWidget();
    for (int i = 0; focus && i <= count; ++i) {
        stops << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = window->focusWidget();
    }
    return stops;
}

} // namespace shell::qt::testing
