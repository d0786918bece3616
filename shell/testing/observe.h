#pragma once

// Ways for a test to watch a window's handlers at work without changing what they do.

#include "toolkit.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace shell::testing {

// Watches a transcript the way a peer does, so that a test sees every line at the
// moment it is appended, with the window's state as the appending handler left it.
class TranscriptWatch final : public ListBoxPeer {
public:
    // `onAppend` returns an empty text when the new line may stand where it does.
    TranscriptWatch(ListBox& transcript, std::function<std::string(std::string const&)> onAppend)
        : transcript_(transcript), onAppend_(std::move(onAppend))
    {
        transcript_.attachPeer(this);
    }
    ~TranscriptWatch() { transcript_.detachPeer(this); }
    TranscriptWatch(TranscriptWatch const&) = delete;
    TranscriptWatch& operator=(TranscriptWatch const&) = delete;

    // The first fault seen, or an empty text.
    std::string const& failure() const { return failure_; }

    void addItem(std::string const& item) override
    {
        if (failure_.empty())
            failure_ = onAppend_(item);
    }
    void setCaption(std::string const&) override {}
    void setCurrentRow(int) override {}
    // Lines leave the transcript only at its front.
    void removeItem(int index) override
    {
        if (failure_.empty() && index != 0)
            failure_ = "line " + std::to_string(index) + " was removed";
    }

private:
    ListBox& transcript_;
    std::function<std::string(std::string const&)> onAppend_;
    std::string failure_;
};

// Runs `before` and `after` around an event handler, which goes on doing what it did.
template <class... Args>
void wrap(std::function<void(Args...)>& handler, std::type_identity_t<std::function<void(Args...)>> before,
    std::type_identity_t<std::function<void(Args...)>> after)
{
    handler = [inner = handler, before = std::move(before), after = std::move(after)](Args... args) {
        before(args...);
        if (inner)
            inner(args...);
        after(args...);
    };
}

// Makes every event handler of `window` that `timers` and its controls have call
// `gone` when it runs while the window is closed, and then do what it did.
inline void guardHandlers(Window& window, std::vector<Timer*> const& timers, std::function<void(std::string)> gone)
{
    auto const guard = [&window, gone](std::string what) {
        return [&window, gone, what](auto&&...) {
            if (!window.isOpen())
                gone(what + " ran for the closed " + window.name());
        };
    };
    auto const nothing = [](auto&&...) {};
    for (Timer* timer : timers)
        wrap(timer->onTick, guard(timer->name() + "'s tick"), nothing);
    for (Control* control : window.controls()) {
        std::string const what = window.name() + "." + control->name();
        if (auto* box = dynamic_cast<TextBox*>(control))
            wrap(box->onKeyPress, guard(what + "'s key press"), nothing);
        else if (auto* button = dynamic_cast<Button*>(control))
            wrap(button->onClick, guard(what + "'s click"), nothing);
        else if (auto* check = dynamic_cast<CheckBox*>(control))
            wrap(check->onClick, guard(what + "'s click"), nothing);
        else if (auto* option = dynamic_cast<OptionButton*>(control))
            wrap(option->onClick, guard(what + "'s click"), nothing);
    }
}

} // namespace shell::testing
