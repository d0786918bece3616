/*
 * Hands a label's place, caption and look to the captioned control it extends.
 */
#include "label.h"

#include "window.h"

namespace shell {

Label::Label(Container& container, std::string name, Rect rect, std::string caption, Look look)
    : CaptionedControl(container, std::move(name), rect, std::move(caption), std::move(look))
{
}

} // namespace shell
