#pragma once

// The controls the user clicks: push buttons, check boxes and option buttons.

#include "control.h"

#include <functional>

namespace shell {

class Button final : public CaptionedControl<ControlPeer> {
public:
    Button(Container& container, std::string name, Rect rect, std::string caption, Look look = {});

    std::function<void()> onClick;
    // The user clicks the button.
    void click();

    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }
};

class CheckBoxPeer : public ControlPeer {
public:
    virtual void setValue(int value) = 0;

protected:
    ~CheckBoxPeer() = default;
};

// A check box holds 0 (unchecked) or 1 (checked).
class CheckBox final : public CaptionedControl<CheckBoxPeer> {
public:
    CheckBox(Container& container, std::string name, Rect rect, std::string caption, Look look = {});

    int value() const { return value_; }
    bool checked() const { return value_ == 1; }
    void setValue(int value);

    std::function<void()> onClick;
    // The user clicks the box, which toggles it.
    void click();

    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }

private:
    void saveState() override;
    bool differsFromSaved() const override;

    int value_ = 0;
    int saved_ = 0;
};

class OptionButtonPeer : public ControlPeer {
public:
    virtual void setValue(bool value) = 0;

protected:
    ~OptionButtonPeer() = default;
};

class OptionButton final : public CaptionedControl<OptionButtonPeer> {
public:
    OptionButton(Container& container, std::string name, Rect rect, std::string caption, Look look = {});

    bool value() const { return value_; }
    // Selecting an option clears every other option of its container.
    void setValue(bool value);

    std::function<void()> onClick;
    // The user chooses the option.
    void click();

    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }

private:
    void saveState() override;
    bool differsFromSaved() const override;

    bool value_ = false;
    bool saved_ = false;
};

// The option of `option`'s container that comes `step` places after it in creation
// order, wrapping around, as the arrow keys move the choice. Hidden and disabled
// options are passed over.
OptionButton& neighbourOption(OptionButton& option, int step);

// In a group of options only the chosen one is a stop of the Tab key, or the first
// while none is chosen, so that Tab into the group lands on the choice.
bool isTabStop(OptionButton const& option);

} // namespace shell
