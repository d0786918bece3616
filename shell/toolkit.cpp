/*
 * Implements the controls, windows and application behind a user interface whose visible side is
 * reached through peers and a backend. A value setter returns early when nothing changes,
 * announces the change before writing it, and then tells the peer. A user action such as click()
 * first asks takesInput(), then does its work inside raise(), where it may call a setter before
 * the handler. Windows load and unload inside a scheduler dispatch, which also starts and stops
 * their timers, and the application ends when its last open window closes.
 */
#include "shell/toolkit.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace shell {

Control::Control(Container& container, std::string name, Rect rect, Look look)
    : Journaled(container.window().application().journal()), container_(container), name_(std::move(name)), rect_(rect),
      look_(std::move(look))
{
    // The container keeps a plain pointer, in order of creation, so the control has to stay at its
    // address.
    container.children_.push_back(this);
    container.window().adopt(*this);
}

Window& Control::window() const
{
    return container_.window();
}

bool Control::takesInput() const
{
    return look_.enabled && window().isOpen();
}

Frame::Frame(Window& window, std::string name, Rect rect, std::string caption, Look look)
    : CaptionedControl(window, std::move(name), rect, std::move(caption), std::move(look))
{
}

ListBox::ListBox(Container& container, std::string name, Rect rect, std::vector<std::string> items, Look look)
    : Control(container, std::move(name), rect, std::move(look)), items_(std::move(items))
{
}

std::string const& ListBox::item(int index) const
{
    // The shared empty string lets the method return a reference for any index, so asking for
    // item(count() - 1) on an empty list is allowed and reads as empty.
    static std::string const none;
    if (index < 0 || index >= count())
        return none;
    return items_[static_cast<std::size_t>(index)];
}

void ListBox::addItem(std::string item)
{
    willChange();
    items_.push_back(std::move(item));
    // The peer gets the stored copy, as the parameter has been moved from.
    tellPeer([this](ListBoxPeer& peer) { peer.addItem(items_.back()); });
}

void ListBox::removeItem(int index)
{
    if (index < 0 || index >= count())
        return;
    willChange();
    items_.erase(items_.begin() + index);
    tellPeer([index](ListBoxPeer& peer) { peer.removeItem(index); });
}

TextBox::TextBox(Container& container, std::string name, Rect rect, std::string text, Look look)
    : Control(container, std::move(name), rect, std::move(look)), text_(std::move(text))
{
}

void TextBox::setText(std::string text)
{
    if (text == text_)
        return;
    willChange();
    text_ = std::move(text);
    tellPeer([this](TextBoxPeer& peer) { peer.setText(text_); });
}

void TextBox::pressKey(int code)
{
    if (!takesInput())
        return;
    raise([this, code] {
        if (onKeyPress)
            onKeyPress(code);
    });
}

void TextBox::edit(std::string text)
{
    if (!takesInput())
        return;
    // An edit raises no onKeyPress, so pasted text arrives without passing the key handler.
    raise([this, &text] { setText(std::move(text)); });
}

Label::Label(Container& container, std::string name, Rect rect, std::string caption, Look look)
    : CaptionedControl(container, std::move(name), rect, std::move(caption), std::move(look))
{
}

Button::Button(Container& container, std::string name, Rect rect, std::string caption, Look look)
    : CaptionedControl(container, std::move(name), rect, std::move(caption), std::move(look))
{
}

void Button::click()
{
    if (!takesInput())
        return;
    raise([this] {
        if (onClick)
            onClick();
    });
}

CheckBox::CheckBox(Container& container, std::string name, Rect rect, std::string caption, Look look)
    : CaptionedControl(container, std::move(name), rect, std::move(caption), std::move(look))
{
}

void CheckBox::setValue(int value)
{
    if (value == value_)
        return;
    willChange();
    value_ = value;
    tellPeer([this](CheckBoxPeer& peer) { peer.setValue(value_); });
}

void CheckBox::click()
{
    if (!takesInput())
        return;
    raise([this] {
        // A value of 1 becomes 0 and anything else becomes 1. The change comes before onClick, so
        // the handler reads the new value.
        setValue(value_ == 1 ? 0 : 1);
        if (onClick)
            onClick();
    });
}

void CheckBox::saveState()
{
    CaptionedControl::saveState();
    saved_ = value_;
}

bool CheckBox::differsFromSaved() const
{
    // The comparison is with the saved state, so a value that was changed and then put back does
    // not count as different.
    return CaptionedControl::differsFromSaved() || value_ != saved_;
}

OptionButton::OptionButton(Container& container, std::string name, Rect rect, std::string caption, Look look)
    : CaptionedControl(container, std::move(name), rect, std::move(caption), std::move(look))
{
}

void OptionButton::setValue(bool value)
{
    if (value == value_)
        return;
    willChange();
    value_ = value;
    tellPeer([this](OptionButtonPeer& peer) { peer.setValue(value_); });
    if (!value)
        return;
    // Only siblings in the same container are cleared. Each of these calls passes false and
    // returns before this loop, so the recursion is one level deep.
    for (Control* sibling : container().children())
        if (auto* option = dynamic_cast<OptionButton*>(sibling); option && option != this)
            option->setValue(false);
}

void OptionButton::click()
{
    if (!takesInput())
        return;
    raise([this] {
        // Clicking a button that is already chosen changes nothing here, but onClick still runs.
        setValue(true);
        if (onClick)
            onClick();
    });
}

void OptionButton::saveState()
{
    CaptionedControl::saveState();
    saved_ = value_;
}

bool OptionButton::differsFromSaved() const
{
    return CaptionedControl::differsFromSaved() || value_ != saved_;
}

Menu::Menu(Window& window, std::string name, std::string caption, std::vector<MenuItem> items)
    : name_(std::move(name)), caption_(std::move(caption)), items_(std::move(items))
{
    window.adopt(*this);
}

Window::Window(Application& application, std::string name, WindowLook look)
    : application_(application), name_(std::move(name)), look_(std::move(look))
{
}

Window::~Window() = default;

std::vector<Control*> Window::tabOrder()
{
    std::vector<Control*> order;
    // Labels and frames are left out because they take no focus; the rest keep the order in which
    // the window lists its controls.
    for (Control* control : controls_)
        if (control->visible() && control->enabled() && !dynamic_cast<Label*>(control) &&
            !dynamic_cast<Frame*>(control))
            order.push_back(control);
    return order;
}

void Window::show()
{
    Scheduler& scheduler = application_.scheduler();
    // Showing an open window skips the load step and the count of open windows, and only the
    // backend hears of it again.
    if (!open_) {
        scheduler.dispatch([this, &scheduler] {
            // Set before formLoad(), because controls refuse user input while their window is not
            // open.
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
    // Without this a second close would run the unload step again and lower the count of open
    // windows twice.
    if (!open_)
        return;
    Scheduler& scheduler = application_.scheduler();
    scheduler.dispatch([this, &scheduler] {
        // The unload step runs while the window still counts as open and its timers are still
        // active.
        formUnload();
        for (Timer* timer : timers_)
            scheduler.deactivate(*timer);
        open_ = false;
    });
    if (Backend* backend = application_.backend())
        backend->windowClosed(*this);
    // Comes last, since it may run onQuit, by which time the backend has been told of the closing.
    application_.windowClosed();
}

std::string LocalTimeOfDay::text() const
{
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The time takes eight characters and a terminator, which fits.
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%H:%M:%S", &local);
    return text.data();
}

std::int16_t drawIndex(RandomSource& random, int n)
{
    // The cast cuts off the fraction, so a draw of 0.5 with n = 5 gives 2.5 and thus index 2.
    // Draws from 0 up to but not including 1 stay within 0 to n - 1.
    return static_cast<std::int16_t>(random.next() * n);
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
    // Set before the callback and never cleared here, so the callback already sees the program as
    // ended, and opening and closing another window later does not call it again.
    ended_ = true;
    if (onQuit)
        onQuit();
}

} // namespace shell
