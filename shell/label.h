#pragma once

#include "control.h"

namespace shell {

// Text that the user reads and cannot change.
class Label final : public CaptionedControl<ControlPeer> {
public:
    Label(Container& container, std::string name, Rect rect, std::string caption, Look look = {});
    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }
};

} // namespace shell
