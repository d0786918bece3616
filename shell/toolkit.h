#pragma once

// The controls of a practice program's windows, with no toolkit behind them. Each
// control holds its own state; a peer, when one is attached, only mirrors it.
// Changes made by code never raise an event; what the user does (the verbs pressKey,
// edit, click, close) raises the control's event through the scheduler's one door.

#include "shell/journal.h"
#include "shell/timing.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace shell {

class Application;
class Container;
class Window;

// Positions and sizes are in twips, 1440 to the inch.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

// An empty family means the toolkit's default font.
struct Font {
    std::string family;
    int points = 0;
};

enum class Align { Left, Center };

// Design-time settings shared by every kind of control.
struct Look {
    Font font;
    Align align = Align::Left;
    bool visible = true;
    bool enabled = true;
    // Empty: the caption, where the control has one, is its accessible name.
    std::string accessibleName;
};

template <class PeerT> class Peered {
public:
    void attachPeer(PeerT* peer) { peer_ = peer; }
    void detachPeer(PeerT* peer)
    {
        if (peer_ == peer)
            peer_ = nullptr;
    }

protected:
    // The one place that knows a control may have no peer.
    template <class Call> void tellPeer(Call&& call)
    {
        if (peer_)
            call(*peer_);
    }

private:
    PeerT* peer_ = nullptr;
};

class CaptionPeer {
public:
    virtual void setCaption(std::string const& caption) = 0;

protected:
    ~CaptionPeer() = default;
};

class ListBoxPeer {
public:
    virtual void addItem(std::string const& item) = 0;
    virtual void removeItem(int index) = 0;

protected:
    ~ListBoxPeer() = default;
};

class TextBoxPeer {
public:
    virtual void setText(std::string const& text) = 0;

protected:
    ~TextBoxPeer() = default;
};

class CheckBoxPeer : public CaptionPeer {
public:
    virtual void setValue(int value) = 0;

protected:
    ~CheckBoxPeer() = default;
};

class OptionButtonPeer : public CaptionPeer {
public:
    virtual void setValue(bool value) = 0;

protected:
    ~OptionButtonPeer() = default;
};

class WindowPeer {
public:
    virtual void raise() = 0;
    virtual void activate() = 0;

protected:
    ~WindowPeer() = default;
};

class Frame;
class ListBox;
class TextBox;
class Label;
class Button;
class CheckBox;
class OptionButton;

class ControlVisitor {
public:
    virtual void visit(Frame&) = 0;
    virtual void visit(ListBox&) = 0;
    virtual void visit(TextBox&) = 0;
    virtual void visit(Label&) = 0;
    virtual void visit(Button&) = 0;
    virtual void visit(CheckBox&) = 0;
    virtual void visit(OptionButton&) = 0;

protected:
    ~ControlVisitor() = default;
};

class Control : public Journaled {
public:
    std::string const& name() const { return name_; }
    Container& container() const { return container_; }
    Window& window() const;
    Rect const& rect() const { return rect_; }
    Look const& look() const { return look_; }
    bool visible() const { return look_.visible; }
    bool enabled() const { return look_.enabled; }
    void setAccessibleName(std::string name) { look_.accessibleName = std::move(name); }

    virtual void accept(ControlVisitor& visitor) = 0;

protected:
    Control(Container& container, std::string name, Rect rect, Look look);
    ~Control() = default;

    // True when the user can act on the control now: its window is open and the
    // control is enabled.
    bool takesInput() const;
    // Runs an event handler through the scheduler's door.
    template <class Handler> void raise(Handler&& handler);

private:
    Container& container_;
    std::string name_;
    Rect rect_;
    Look look_;
};

// A window or a frame: what holds controls. Option buttons are exclusive within
// their container.
class Container {
public:
    Container() = default;
    Container(Container const&) = delete;
    Container& operator=(Container const&) = delete;

    virtual Window& window() = 0;
    std::vector<Control*> const& children() const { return children_; }

protected:
    ~Container() = default;

private:
    friend class Control;
    std::vector<Control*> children_;
};

template <class PeerT> class CaptionedControl : public Control, public Peered<PeerT> {
public:
    std::string const& caption() const { return caption_; }
    void setCaption(std::string caption)
    {
        if (caption == caption_)
            return;
        willChange();
        caption_ = std::move(caption);
        this->tellPeer([this](PeerT& peer) { peer.setCaption(caption_); });
    }

protected:
    CaptionedControl(Container& container, std::string name, Rect rect, std::string caption, Look look)
        : Control(container, std::move(name), rect, std::move(look)), caption_(std::move(caption))
    {
    }
    ~CaptionedControl() = default;

    void saveState() override { savedCaption_ = caption_; }
    bool differsFromSaved() const override { return caption_ != savedCaption_; }

private:
    std::string caption_;
    std::string savedCaption_;
};

class Frame final : public CaptionedControl<CaptionPeer>, public Container {
public:
    Frame(Window& window, std::string name, Rect rect, std::string caption, Look look = {});
    Window& window() override { return Control::window(); }
    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }
};

class ListBox final : public Control, public Peered<ListBoxPeer> {
public:
    ListBox(Container& container, std::string name, Rect rect, std::vector<std::string> items = {}, Look look = {});

    std::vector<std::string> const& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    // The item at `index`, 0 being the oldest; an index past either end reads as empty.
    std::string const& item(int index) const;

    void addItem(std::string item);
    void removeItem(int index);

    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }

private:
    void saveState() override { saved_ = items_; }
    bool differsFromSaved() const override { return items_ != saved_; }

    std::vector<std::string> items_;
    std::vector<std::string> saved_;
};

// Key codes of the key-press event.
inline constexpr int kEnterKey = 13;
inline constexpr int kBackspaceKey = 8;

class TextBox final : public Control, public Peered<TextBoxPeer> {
public:
    TextBox(Container& container, std::string name, Rect rect, std::string text = {}, Look look = {});

    std::string const& text() const { return text_; }
    void setText(std::string text);

    // Raised for every key that the user presses in the box, with the key's character
    // code, before the key takes effect.
    std::function<void(int code)> onKeyPress;

    // The user presses a key.
    void pressKey(int code);
    // The user's typing or pasting has changed the text.
    void edit(std::string text);

    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }

private:
    void saveState() override { saved_ = text_; }
    bool differsFromSaved() const override { return text_ != saved_; }

    std::string text_;
    std::string saved_;
};

class Label final : public CaptionedControl<CaptionPeer> {
public:
    Label(Container& container, std::string name, Rect rect, std::string caption, Look look = {});
    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }
};

class Button final : public CaptionedControl<CaptionPeer> {
public:
    Button(Container& container, std::string name, Rect rect, std::string caption, Look look = {});

    std::function<void()> onClick;
    // The user clicks the button.
    void click();

    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }
};

// A check box holds 0 (unchecked) or 1 (checked).
class CheckBox final : public CaptionedControl<CheckBoxPeer> {
public:
    CheckBox(Container& container, std::string name, Rect rect, std::string caption, Look look = {});

    int value() const { return value_; }
    bool checked() const { return value_ == 1; }
    void setValue(int value);

    std::function<void()> onClick;
    // The user clicks the box, which toggles it.
    void click();

    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }

private:
    void saveState() override;
    bool differsFromSaved() const override;

    int value_ = 0;
    int saved_ = 0;
};

class OptionButton final : public CaptionedControl<OptionButtonPeer> {
public:
    OptionButton(Container& container, std::string name, Rect rect, std::string caption, Look look = {});

    bool value() const { return value_; }
    // Selecting an option clears every other option of its container.
    void setValue(bool value);

    std::function<void()> onClick;
    // The user chooses the option.
    void click();

    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }

private:
    void saveState() override;
    bool differsFromSaved() const override;

    bool value_ = false;
    bool saved_ = false;
};

// A menu of the window's menu bar. Its items show text and do nothing; an item whose
// caption is "-" is a separator.
struct MenuItem {
    std::string name;
    std::string caption;
    bool isSeparator() const { return caption == "-"; }
};

class Menu final {
public:
    Menu(Window& window, std::string name, std::string caption, std::vector<MenuItem> items);

    std::string const& name() const { return name_; }
    std::string const& caption() const { return caption_; }
    std::vector<MenuItem> const& items() const { return items_; }

private:
    std::string name_;
    std::string caption_;
    std::vector<MenuItem> items_;
};

// A variable of a window that settling compares by value, such as a counter.
template <class T> class Variable final : public Journaled {
public:
    Variable(Window& window, T initial = {});

    T const& get() const { return value_; }
    operator T const&() const { return value_; }
    Variable& operator=(T value)
    {
        if (value == value_)
            return *this;
        willChange();
        value_ = std::move(value);
        return *this;
    }

private:
    void saveState() override { saved_ = value_; }
    bool differsFromSaved() const override { return value_ != saved_; }

    T value_;
    T saved_{};
};

// The 16-bit signed counters of the windows.
using Int16 = Variable<std::int16_t>;

enum class Border { Sizable, FixedSingle };
enum class Placement { CenterScreen, WindowDefault };

struct WindowLook {
    std::string caption;
    Size client;
    Border border = Border::Sizable;
    bool minButton = true;
    bool maxButton = true;
    Placement placement = Placement::CenterScreen;
};

class Window : public Container, public Peered<WindowPeer> {
public:
    Window(Application& application, std::string name, WindowLook look);
    virtual ~Window();

    Application& application() const { return application_; }
    Window& window() override { return *this; }
    std::string const& name() const { return name_; }
    WindowLook const& look() const { return look_; }
    // Every control of the window in creation order, frames' controls included.
    std::vector<Control*> const& controls() const { return controls_; }
    std::vector<Menu*> const& menus() const { return menus_; }
    // The order in which the focus moves through the controls.
    virtual std::vector<Control*> tabOrder();
    bool isOpen() const { return open_; }

    // Loads the window (its load step, then its timers start) and shows it; shows
    // an open window again, which brings it forward.
    void show();
    // Gives the window the focus.
    void setFocus();
    // Runs the unload step, stops the timers and closes the window. A program ends
    // when its last window has closed.
    void close();

protected:
    virtual void formLoad() {}
    virtual void formUnload() {}

private:
    friend class Control;
    friend class Menu;
    friend class Timer;
    void adopt(Control& control) { controls_.push_back(&control); }
    void adopt(Menu& menu) { menus_.push_back(&menu); }
    void adopt(Timer& timer) { timers_.push_back(&timer); }

    Application& application_;
    std::string name_;
    WindowLook look_;
    std::vector<Control*> controls_;
    std::vector<Menu*> menus_;
    std::vector<Timer*> timers_;
    bool open_ = false;
};

// The current local time of day as text.
class TimeOfDay {
public:
    virtual ~TimeOfDay() = default;
    virtual std::string text() const = 0;
};

// HH:MM:SS, 24-hour, local time.
class LocalTimeOfDay final : public TimeOfDay {
public:
    std::string text() const override;
};

// Uniformly distributed numbers in [0, 1).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double next() = 0;
};

// Never seeded, so that every run and every platform draws the same sequence.
class MersenneRandom final : public RandomSource {
public:
    double next() override { return static_cast<double>(engine_()) * 0x1p-32; }

private:
    std::mt19937 engine_;
};

// The integer part of a draw times `n`: each of 0 to n - 1 equally likely.
std::int16_t drawIndex(RandomSource& random, int n);

// What shows the windows: the toolkit backend, when one is attached.
class Backend {
public:
    // Makes the window's peers and shows it, or brings it forward when it shows
    // already. It takes the focus when `activate` is true.
    virtual void windowShown(Window& window, bool activate) = 0;
    // Drops the window's peers.
    virtual void windowClosed(Window& window) = 0;

protected:
    ~Backend() = default;
};

class Application {
public:
    Application(Clock& clock, TimeOfDay& timeOfDay, RandomSource& random);
    Application(Application const&) = delete;
    Application& operator=(Application const&) = delete;

    StateJournal& journal() { return journal_; }
    Scheduler& scheduler() { return scheduler_; }
    Clock& clock() const { return scheduler_.clock(); }
    // The one door of every event: runs the handler, then settles the watchers.
    template <class Handler> void dispatch(Handler&& handler) { scheduler_.dispatch(std::forward<Handler>(handler)); }
    TimeOfDay& timeOfDay() const { return timeOfDay_; }
    RandomSource& random() const { return random_; }

    void setBackend(Backend* backend) { backend_ = backend; }
    Backend* backend() const { return backend_; }

    // Runs once, when the last open window has closed.
    std::function<void()> onQuit;
    bool hasEnded() const { return ended_; }
    int openWindows() const { return openWindows_; }

private:
    friend class Window;
    void windowOpened() { ++openWindows_; }
    void windowClosed();

    StateJournal journal_;
    Scheduler scheduler_;
    TimeOfDay& timeOfDay_;
    RandomSource& random_;
    Backend* backend_ = nullptr;
    int openWindows_ = 0;
    bool ended_ = false;
};

template <class Handler> void Control::raise(Handler&& handler)
{
    window().application().dispatch(std::forward<Handler>(handler));
}

template <class T>
Variable<T>::Variable(Window& window, T initial) : Journaled(window.application().journal()), value_(std::move(initial))
{
}

} // namespace shell
