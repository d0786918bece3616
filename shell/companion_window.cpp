#include "companion_window.h"

namespace shell {

CompanionWindow::CompanionWindow(Application& application)
    : Window(application, "Form2",
          WindowLook{.caption = "Script Rom",
              .client = {4680, 3195},
              .border = Border::FixedSingle,
              .minButton = false,
              .maxButton = false,
              .placement = Placement::WindowDefault})
{
    Text3.setAccessibleName("Input line");
    Text3.onKeyPress = [this](int code) {
        if (code == kEnterKey && onEnter)
            onEnter();
    };
    Command1.onClick = [this] {
        if (onSend)
            onSend();
    };
}

void CompanionWindow::formLoad()
{
    // A window opened anew after it was closed starts with an empty input line.
    Text3.setText({});
}

std::vector<Control*> CompanionWindow::tabOrder()
{
    return {&Text3, &Command1};
}

} // namespace shell
