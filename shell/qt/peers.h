#pragma once

// The widget peers of the controls. A peer mirrors its control: the model pushes each
// change into it, and the peer watches the state of its widget itself. A difference
// from the model that the model did not push is the user's action, whatever made it
// (mouse, key, a screen reader's action or text edit, paste, undo, an input method),
// and reaches the model exactly once as that action; the widget then shows what the
// model holds, so the two never disagree.

#include "qt/look.h"
#include "toolkit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <type_traits>

namespace shell::qt {

// A widget whose caption is a bare number that counts something, such as a streak.
// It is its window's status, where a screen reader's command to read the status
// bar finds it.
inline constexpr char const* kCounterProperty = "practiceCounter";
void makeCounter(QWidget& widget);

// What the shell lets go of when a window closes.
class AnyPeer {
public:
    // From now on nothing reaches the control. A closed window's peers are let go at
    // once, since Qt deletes their widgets only later, maybe after the controls.
    virtual void letGo() = 0;

protected:
    ~AnyPeer() = default;
};

inline void showCaption(QAbstractButton& widget, QString const& caption)
{
    widget.setText(caption);
}
inline void showCaption(QLabel& widget, QString const& caption)
{
    widget.setText(caption);
}
inline void showCaption(QGroupBox& widget, QString const& caption)
{
    widget.setTitle(caption);
}
// A top-level widget: the window's caption is its title.
inline void showCaption(QWidget& widget, QString const& caption)
{
    widget.setWindowTitle(caption);
}

// A widget of class WidgetT that mirrors a control of class ControlT: it binds to the
// control until it is let go or destroyed, and takes the control's look and caption.
template <class ControlT, class WidgetT> class Peer : public WidgetT, public ControlT::Peer, public AnyPeer {
public:
    Peer(ControlT& control, QWidget* parent) : WidgetT(parent), control_(&control)
    {
        control.attachPeer(this);
        if constexpr (std::is_base_of_v<Control, ControlT>) {
            // Before any accessible event makes the widget's accessible object.
            if (!control.look().counts.empty())
                makeCounter(*this);
            applyLook(*this, control);
        }
        if constexpr (hasCaption)
            setCaption(control.caption());
    }
    ~Peer() override { letGo(); }
    Peer(Peer const&) = delete;
    Peer& operator=(Peer const&) = delete;

    void letGo() final
    {
        if (control_)
            control_->detachPeer(this);
        control_ = nullptr;
    }

    void setCaption(std::string const& caption) final
    {
        if constexpr (hasCaption) {
            showCaption(*this, toQt(caption));
            if constexpr (std::is_base_of_v<Control, ControlT>)
                if (std::string const& counts = control_->look().counts; !counts.empty())
                    this->setAccessibleName(toQt(counts + " " + caption));
            captionChanged();
        }
    }

protected:
    // The caption the model pushed after the widget was made is shown. A peer
    // constructing itself never hears of its first caption.
    virtual void captionChanged() {}

    // Runs `call` on the control unless it was let go.
    template <class Call> void onModel(Call&& call)
    {
        if (control_)
            call(*control_);
    }

private:
    static constexpr bool hasCaption = requires(ControlT & control) { control.caption(); };

    ControlT* control_;
};

// Makes the peer of `control` inside `parent`.
QWidget* makePeer(Control& control, QWidget* parent);

// Gives the Tab key's stop among the options of a frame to the chosen one, as desktops
// do: Tab into the group lands on the choice, and the arrow keys move it.
void placeOptionTabStops(QWidget& container);

} // namespace shell::qt
