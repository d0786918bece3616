#pragma once

#include "control.h"

namespace shell {

// A captioned frame that groups controls; option buttons are exclusive within it.
class Frame final : public CaptionedControl<ControlPeer>, public Container {
public:
    Frame(Window& window, std::string name, Rect rect, std::string caption, Look look = {});
    Window& window() override { return Control::window(); }
    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }
};

} // namespace shell
