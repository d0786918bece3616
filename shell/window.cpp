/*
 * Carries a window through its life and ends the program with its last window. Showing a closed
 * window runs its load step and starts its timers in one dispatched event, and closing undoes this
 * in another; the backend hears of either only after that dispatch call has returned. The
 * application counts the open windows, and the count decides both who gets the focus and when
 * onQuit runs.
 */
#include "window.h"

#include "frame.h"
#include "label.h"

namespace shell {

// The caption is read from the member look_, as the parameter has been moved from by then. This
// relies on look_ being declared ahead of caption_.
Window::Window(Application& application, std::string name, WindowLook look)
    : application_(application), name_(std::move(name)), look_(std::move(look)), caption_(look_.caption)
{
}

Window::~Window() = default;

void Window::setCaption(std::string caption)
{
    // An unchanged caption stops here, so the peer hears only of real changes.
    if (caption == caption_)
        return;
    caption_ = std::move(caption);
    tellPeer([this](WindowPeer& peer) { peer.setCaption(caption_); });
}

void Window::setStatus(std::string status)
{
    if (status == status_)
        return;
    status_ = std::move(status);
    tellPeer([this](WindowPeer& peer) { peer.setStatus(status_); });
}

std::vector<Control*> Window::tabOrder()
{
    std::vector<Control*> order;
    for (Control* control : controls_)
        if (control->visible() && control->enabled() && !dynamic_cast<Label*>(control) &&
            !dynamic_cast<Frame*>(control))
            order.push_back(control);
    return order;
}

void Window::show()
{
    Scheduler& scheduler = application_.scheduler();
    if (!open_) {
        scheduler.dispatch([this, &scheduler] {
            // Set before the load step, so that code run by formLoad() finds the window open and
            // can close it.
            open_ = true;
            application_.windowOpened();
            formLoad();
            for (Timer* timer : timers_)
                scheduler.activate(*timer);
        });
        // A load step may have closed the window again.
        if (!open_)
            return;
    }
    // The window is already counted here, so 1 means it is the only one open and takes the focus;
    // a second window makes it 2 and is shown without.
    if (Backend* backend = application_.backend())
        backend->windowShown(*this, application_.openWindows() == 1);
}

void Window::setFocus()
{
    if (!open_)
        return;
    tellPeer([](WindowPeer& peer) { peer.activate(); });
}

void Window::close()
{
    // Without this return a repeated close would lower the count of open windows twice and could
    // end the program while another window is open.
    if (!open_)
        return;
    Scheduler& scheduler = application_.scheduler();
    scheduler.dispatch([this, &scheduler] {
        // The unload step still sees an open window with its timers active.
        formUnload();
        for (Timer* timer : timers_)
            scheduler.deactivate(*timer);
        open_ = false;
    });
    if (Backend* backend = application_.backend())
        backend->windowClosed(*this);
    application_.windowClosed();
}

Scheduler& Window::scheduler()
{
    return application_.scheduler();
}

StateJournal& Window::journal()
{
    return application_.journal();
}

Application::Application(Clock& clock, TimeOfDay& timeOfDay, RandomSource& random)
    : scheduler_(clock, journal_), timeOfDay_(timeOfDay), random_(random)
{
}

void Application::windowClosed()
{
    --openWindows_;
    if (openWindows_ > 0 || ended_)
        return;
    // Set before the handler runs, so that onQuit sees hasEnded() as true, and so that a window
    // opened and closed later cannot raise it again.
    ended_ = true;
    if (onQuit)
        onQuit();
}

} // namespace shell
