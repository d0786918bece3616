/*
 * Holds the text of a one-line box: code changes it through setText(), while key presses and edits
 * count only when the box takes input.
 */
#include "text_box.h"

#include "window.h"

namespace shell {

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
    // The text is captured by reference, so this relies on raise() running the step before edit()
    // returns.
    raise([this, &text] { setText(std::move(text)); });
}

} // namespace shell
