/*
 * Hands a frame's place, caption and look to the captioned control it extends.
 */
#include "frame.h"

#include "window.h"

namespace shell {

Frame::Frame(Window& window, std::string name, Rect rect, std::string caption, Look look)
    : CaptionedControl(window, std::move(name), rect, std::move(caption), std::move(look))
{
}

} // namespace shell
