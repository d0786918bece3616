#pragma once

// Windows, the application that owns them, and the backend that shows them.

#include "control.h"
#include "environment.h"
#include "timing.h"

#include <functional>
#include <string>
#include <vector>

namespace shell {

// The model keeps time, draws and counts characters with the core's means.
using core::Alarm;
using core::Clock;
using core::LocalTimeOfDay;
using core::ManualClock;
using core::MersenneRandom;
using core::RandomSource;
using core::Scheduler;
using core::StateJournal;
using core::SteadyClock;
using core::Time;
using core::TimeOfDay;
using core::Timer;

class Application;
class Menu;
class Recorder;

class WindowPeer : public ControlPeer {
public:
    virtual void raise() = 0;
    virtual void activate() = 0;
    virtual void setStatus(std::string const& status) = 0;

protected:
    ~WindowPeer() = default;
};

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

class Window : public Container, public HasPeer<WindowPeer>, public core::TimerHost {
public:
    Window(Application& application, std::string name, WindowLook look);
    virtual ~Window();

    Application& application() const { return application_; }
    Window& window() override { return *this; }
    Scheduler& scheduler() override;
    StateJournal& journal() override;
    std::string const& name() const { return name_; }
    // The window as designed: its caption there is the one it was made with.
    WindowLook const& look() const { return look_; }
    std::string const& caption() const { return caption_; }
    void setCaption(std::string caption);
    // The state of what the window stands for in a few words, such as how its
    // channel's connection stands, which a screen reader hears whenever it changes.
    // It changes only when the state changes meaning, while the caption may show
    // more of it, such as the seconds until the next try. Empty for none.
    std::string const& status() const { return status_; }
    void setStatus(std::string status);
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
    void adopt(Control& control) { controls_.push_back(&control); }
    void adopt(Menu& menu) { menus_.push_back(&menu); }
    void adopt(Timer& timer) override { timers_.push_back(&timer); }

    Application& application_;
    std::string name_;
    WindowLook look_;
    std::string caption_;
    std::string status_;
    std::vector<Control*> controls_;
    std::vector<Menu*> menus_;
    std::vector<Timer*> timers_;
    bool open_ = false;
};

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

    // Where the drills hand their attempts; none while nothing is recorded.
    void setRecorder(Recorder* recorder) { recorder_ = recorder; }
    Recorder* recorder() const { return recorder_; }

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
    Recorder* recorder_ = nullptr;
    int openWindows_ = 0;
    bool ended_ = false;
};

template <class Handler> void Control::raise(Handler&& handler)
{
    window().application().dispatch(std::forward<Handler>(handler));
}

} // namespace shell
