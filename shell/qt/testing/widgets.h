#pragma once

// Finding a control's widget and reading a list's lines, as every widget test does.

#include <QListWidget>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

namespace shell::qt::testing {

// The widget of the control named `name` inside `in`; a missing one fails the test.
template <class W> W* findWidget(QWidget const* in, char const* name)
{
    W* widget = in->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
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

} // namespace shell::qt::testing
