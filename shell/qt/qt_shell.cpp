#include "qt/qt_shell.h"

#include "qt/accessible_tree.h"
#include "qt/announcer.h"
#include "qt/peers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace shell::qt {

namespace {

class WindowPeerWidget final : public Peer<Window, QWidget> {
public:
    explicit WindowPeerWidget(Window& window) : Peer(window, nullptr)
    {
        WindowLook const& look = window.look();
        setObjectName(toQt(window.name()));
        // A screen reader names the window by its designed caption, so that it never
        // reads the caption out at each change, such as each retry of a channel; the
        // window's status is what it hears of those.
        setAccessibleName(toQt(look.caption));
        setAttribute(Qt::WA_DeleteOnClose, false);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (!window.menus().empty())
            layout->setMenuBar(makeMenuBar(window));
        auto* client = new QWidget(this);
        client->setObjectName("client");
        layout->addWidget(client, 1);

        std::map<Control const*, QWidget*> made;
        for (Control* control : window.controls()) {
            auto* frame = dynamic_cast<Frame*>(&control->container());
            made[control] = makePeer(*control, frame ? made.at(frame) : client);
        }
        // Controls of the window itself that lie over a frame stay above it.
        for (Control* control : window.controls())
            if (&control->container() == &window && !dynamic_cast<Frame*>(control))
                made.at(control)->raise();

        std::vector<Control*> const order = window.tabOrder();
        // Controls outside the Tab order, such as flags beyond the designed area, take
        // the focus only from the mouse.
        for (auto const& [control, widget] : made)
            if (widget->focusPolicy() != Qt::NoFocus)
                widget->setFocusPolicy(Qt::ClickFocus);
        QWidget* previous = nullptr;
        for (Control* control : order) {
            QWidget* widget = made.at(control);
            // An option takes the Tab key's stop only while it is its group's choice.
            if (!qobject_cast<QRadioButton*>(widget))
                widget->setFocusPolicy(Qt::StrongFocus);
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
        placeOptionTabStops(*client);
        for (QGroupBox* frame : client->findChildren<QGroupBox*>())
            placeOptionTabStops(*frame);
        firstFocus_ = order.empty() ? nullptr : made.at(order.front());

        QSize const clientSize(pixels(look.client.width), pixels(look.client.height));
        int const barHeight = layout->menuBar() ? layout->menuBar()->sizeHint().height() : 0;
        if (look.border == Border::FixedSingle) {
            setFixedSize(clientSize.width(), clientSize.height() + barHeight);
            Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (look.minButton)
                flags |= Qt::WindowMinimizeButtonHint;
            if (look.maxButton)
                flags |= Qt::WindowMaximizeButtonHint;
            setWindowFlags(flags);
        } else {
            resize(clientSize.width(), clientSize.height() + barHeight);
        }
        if (look.placement == Placement::CenterScreen) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect const area = screen->availableGeometry();
                move(area.center() - QPoint(width() / 2, height() / 2));
            }
        }
        if (firstFocus_)
            firstFocus_->setFocus(Qt::OtherFocusReason);
    }

    void raise() override { QWidget::raise(); }
    void activate() override
    {
        QWidget::raise();
        takeFocus();
    }
    // A window just shown is on top already; raising it again is no news, and some
    // platforms warn of it.
    void takeFocus()
    {
        activateWindow();
        if (firstFocus_ && !isAncestorOf(QApplication::focusWidget()))
            firstFocus_->setFocus(Qt::ActiveWindowFocusReason);
    }

    // Heard even with quiet lines: it tells why the play stopped, or that it goes on.
    void setStatus(std::string const& status) override
    {
        if (LineAnnouncer* announcer = LineAnnouncer::ofWindow(this); announcer && !status.empty())
            announcer->postState(QStringLiteral("status"), toQt(status), Quiet::Spares);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The model closes the window, running its unload step; the shell then drops
        // this widget.
        event->ignore();
        onModel([](Window& window) { window.close(); });
    }

private:
    QMenuBar* makeMenuBar(Window const& window)
    {
        auto* bar = new QMenuBar(this);
        for (Menu const* menu : window.menus()) {
            QMenu* shown = bar->addMenu(toQt(menu->caption()));
            shown->setObjectName(toQt(menu->name()));
            for (MenuItem const& item : menu->items()) {
                if (item.isSeparator())
                    shown->addSeparator();
                else
                    shown->addAction(toQt(item.caption))->setObjectName(toQt(item.name));
            }
        }
        return bar;
    }

    QWidget* firstFocus_ = nullptr;
};

} // namespace

QtShell::QtShell(Application& application) : application_(application)
{
    frameTheWindows();
    application_.setBackend(this);
}

QtShell::~QtShell()
{
    application_.setBackend(nullptr);
    for (auto& [window, widget] : widgets_)
        delete widget.data();
}

void QtShell::windowShown(Window& window, bool activate)
{
    // A window that comes without the focus is out of a screen reader's sight, so the
    // window that keeps the focus says that it came.
    if (!activate)
        if (LineAnnouncer* announcer = LineAnnouncer::ofWindow(QApplication::activeWindow()))
            announcer->postState(
                QStringLiteral("shown ") + toQt(window.name()), toQt(window.caption() + " window shown"));
    QPointer<QWidget>& widget = widgets_[&window];
    if (!widget) {
        auto* made = new WindowPeerWidget(window);
        widget = made;
        made->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        made->show();
        if (activate)
            made->takeFocus();
        return;
    }
    if (activate)
        static_cast<WindowPeerWidget*>(widget.data())->activate();
    else
        widget->raise();
}

void QtShell::windowClosed(Window& window)
{
    auto found = widgets_.find(&window);
    if (found == widgets_.end())
        return;
    if (QWidget* widget = found->second) {
        for (QWidget* child : widget->findChildren<QWidget*>())
            if (auto* peer = dynamic_cast<AnyPeer*>(child))
                peer->letGo();
        dynamic_cast<AnyPeer&>(*widget).letGo();
        widget->hide();
        widget->deleteLater();
    }
    widgets_.erase(found);
}

QWidget* QtShell::widgetOf(Window const& window) const
{
    auto found = widgets_.find(&window);
    return found == widgets_.end() ? nullptr : found->second.data();
}

} // namespace shell::qt
