#pragma once

// What every control of a window has: a name, a place, a look and, once a toolkit
// shows it, a peer that mirrors it. Changes made by code never raise an event; what
// the user does raises the control's event through the scheduler's one door.

#include "journal.h"

#include <string>
#include <vector>

namespace shell {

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

enum class FontWeight { Normal, Black };

// An empty family means the toolkit's default font. The fallback is the family of a
// Linux desktop closest to the designed one, asked for before the general ones.
struct Font {
    std::string family;
    int points = 0;
    FontWeight weight = FontWeight::Normal;
    std::string fallback;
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
    // What a caption that is a bare number counts, such as "streak": a screen reader
    // then reads the caption 3 as "streak 3".
    std::string counts;
    // What a screen reader hears once a click of a button has done its work, where
    // nothing the window shows changes, such as "Attack reset".
    std::string confirmation;
};

// What a control tells its peer. A control without a caption never calls setCaption.
class ControlPeer {
public:
    virtual void setCaption(std::string const& caption) = 0;

protected:
    ~ControlPeer() = default;
};

// The one place that knows a control may have no peer.
template <class PeerT> class HasPeer {
public:
    using Peer = PeerT;

    void attachPeer(PeerT* peer) { peer_ = peer; }
    void detachPeer(PeerT* peer)
    {
        if (peer_ == peer)
            peer_ = nullptr;
    }

protected:
    template <class Call> void tellPeer(Call&& call)
    {
        if (peer_)
            call(*peer_);
    }

private:
    PeerT* peer_ = nullptr;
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

using core::Journaled;
using core::StateJournal;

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

template <class PeerT> class CaptionedControl : public Control, public HasPeer<PeerT> {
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

} // namespace shell
