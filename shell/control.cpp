/*
 * Enters each new control in its container and window.
 */
#include "control.h"

#include "window.h"

namespace shell {

Control::Control(Container& container, std::string name, Rect rect, Look look)
    : Journaled(container.window().application().journal()), container_(container), name_(std::move(name)), rect_(rect),
      look_(std::move(look))
{
    container.children_.push_back(this);
    // The derived control is not constructed yet, so accept must not be called on it from here.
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

} // namespace shell
