#pragma once

// The fixture that a drill's widget tests share: the drill's window on a manual clock,
// shown through the real Qt widgets, and the ways to find its widgets.

#include "qt/qt_shell.h"
#include "qt/testing/widgets.h"
#include "testing/session.h"

#include <QListWidget>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

namespace shell::qt::testing {

template <class Drill> class DrillWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drill.show();
        window = shell.widgetOf(drill);
        ASSERT_NE(window, nullptr);
    }

    // The widget named `name` in `in`, or else in the practice window.
    template <class W> W* find(char const* name, QWidget* in = nullptr) const
    {
        return findWidget<W>(in ? in : window, name);
    }
    QStringList transcript() const { return itemsOf(find<QListWidget>("List1")); }
    // A rectangle of the design, given in twips, in pixels.
    static QRect twips(int left, int top, int width, int height)
    {
        return {pixels(left), pixels(top), pixels(width), pixels(height)};
    }

    shell::testing::Session session;
    Drill drill{session.app};
    QtShell shell{session.app};
    QWidget* window = nullptr;
};

} // namespace shell::qt::testing
