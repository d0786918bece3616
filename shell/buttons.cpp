/*
 * Turns user clicks into new values and handler calls, and keeps option buttons exclusive. A click
 * must pass takesInput, then works inside raise; setValue called by code skips both and never runs
 * onClick. Each setValue ignores an equal value and calls willChange while the old value is still
 * in place, then stores and tells the peer. The last functions derive Tab and arrow key targets
 * from the container's options.
 */
#include "buttons.h"

#include "window.h"

#include <vector>

namespace shell {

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
        // The value changes before onClick runs, so the handler reads the new one.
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
    // A sibling given false returns before reaching this loop, so the calls go only one level
    // deep.
    for (Control* sibling : container().children())
        if (auto* option = dynamic_cast<OptionButton*>(sibling); option && option != this)
            option->setValue(false);
}

void OptionButton::click()
{
    if (!takesInput())
        return;
    raise([this] {
        // Clicking the option already chosen changes nothing, yet onClick still runs.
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

namespace {

// The options of `option`'s container that the user can reach.
std::vector<OptionButton*> groupOf(OptionButton const& option)
{
    std::vector<OptionButton*> group;
    for (Control* sibling : option.container().children())
        if (auto* each = dynamic_cast<OptionButton*>(sibling); each && each->visible() && each->enabled())
            group.push_back(each);
    return group;
}

} // namespace

bool isTabStop(OptionButton const& option)
{
    if (option.value())
        return true;
    std::vector<OptionButton*> const group = groupOf(option);
    // Only reachable options are searched, so a chosen but disabled one does not keep the first
    // from being a stop.
    for (OptionButton const* each : group)
        if (each->value())
            return false;
    return !group.empty() && group.front() == &option;
}

OptionButton& neighbourOption(OptionButton& option, int step)
{
    std::vector<OptionButton*> const group = groupOf(option);
    auto const size = static_cast<int>(group.size());
    // Adding size before the second remainder keeps a backward step in range: with 3 options, i =
    // 0 and step = -1 give -1, then 2, the last one. An option outside the group falls through and
    // is returned itself.
    for (int i = 0; i < size; ++i)
        if (group[static_cast<std::size_t>(i)] == &option)
            return *group[static_cast<std::size_t>(((i + step) % size + size) % size)];
    return option;
}

} // namespace shell
