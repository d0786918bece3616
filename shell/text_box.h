#pragma once

#include "control.h"

#include <functional>
#include <string>

namespace shell {

// Key codes of the key-press event.
inline constexpr int kEnterKey = 13;
inline constexpr int kBackspaceKey = 8;

class TextBoxPeer : public ControlPeer {
public:
    virtual void setText(std::string const& text) = 0;

protected:
    ~TextBoxPeer() = default;
};

// A one-line text box.
class TextBox final : public Control, public HasPeer<TextBoxPeer> {
public:
    TextBox(Container& container, std::string name, Rect rect, std::string text = {}, Look look = {});

    std::string const& text() const { return text_; }
    void setText(std::string text);

    // Raised for every key that the user presses in the box, with the key's character
    // code, before the key takes effect.
    std::function<void(int code)> onKeyPress;

    // The user presses a key.
    void pressKey(int code);
    // The user's typing, pasting or editing has changed the text.
    void edit(std::string text);

    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }

private:
    void saveState() override { saved_ = text_; }
    bool differsFromSaved() const override { return text_ != saved_; }

    std::string text_;
    std::string saved_;
};

} // namespace shell
