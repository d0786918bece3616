#include "qt/accessible_tree.h"

#include "qt/peers.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>

namespace shell::qt {

namespace {

// The item view that `widget` holds a scroll bar of, or null.
QAbstractItemView* viewOfScrollBars(QWidget const& widget)
{
    auto* view = qobject_cast<QAbstractItemView*>(widget.parentWidget());
    // A view that is a window or has no parent widget offers nowhere else to put the container.
    if (!view || view->isWindow() || !view->parentWidget() || &widget == view->viewport())
        return nullptr;
    for (QScrollBar const* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
        if (bar && bar->parentWidget() == &widget)
            return view;
    return nullptr;
}

class BesideTheView final : public QAccessibleWidget {
public:
    BesideTheView(QWidget* container, QAbstractItemView* view) : QAccessibleWidget(container), view_(view) {}

    QAccessibleInterface* parent() const override
    {
        // The pointer turns null when the view is destroyed, and the ordinary parent answers then.
        if (view_ && view_->parentWidget())
            return QAccessible::queryAccessibleInterface(view_->parentWidget());
        return QAccessibleWidget::parent();
    }

private:
    QPointer<QAbstractItemView> view_;
};

QAccessibleInterface* scrollBarsAccessible(QString const&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    QAbstractItemView* const view = widget ? viewOfScrollBars(*widget) : nullptr;
    // Null passes the object on to the factories installed earlier.
    return view ? new BesideTheView(widget, view) : nullptr;
}

QAccessibleInterface* windowAccessible(QString const&, QObject* object)
{
    // Asked while the window is being made, too: a window's first title makes its
    // accessible object.
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow() || !dynamic_cast<AnyPeer*>(widget))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

// The static's initialiser runs once, so repeated calls install a single factory.
void placeItemViewScrollBars()
{
    // Qt asks the factory installed last first, before its own for the widgets.
    static bool const installed = [] {
        QAccessible::installFactory(scrollBarsAccessible);
        return true;
    }();
    (void)installed;
}

void frameTheWindows()
{
    static bool const installed = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace shell::qt
