/*
 * Gives tests a small practice window that posts a banner on loading and echoes each line entered
 * with Enter.
 */
#pragma once

#include "practice_window.h"
#include "toolkit.h"

namespace shell::testing {

// A practice window whose submit path is the echo alone.
struct EchoWindow final : PracticeWindow {
    explicit EchoWindow(Application& application) : PracticeWindow(application, "Echo", {6000, 4000}, "--- hello ---")
    {
        // The controls are declared below but already constructed when this body runs.
        usePracticeControls({List1, Text1, Text2, &Check1, Timer2, {}});
        Text1.onKeyPress = [this](int code) {
            if (code != kEnterKey)
                return;
            // The echo must come first, since clearing the input line loses the text.
            echo(Text1.text());
            Text1.setText({});
        };
    }

    ListBox List1{*this, "List1", {}};
    TextBox Text1{*this, "Text1", {}};
    TextBox Text2{*this, "Text2", {}, "NickName"};
    CheckBox Check1{*this, "Check1", {}, "Time"};
    Timer Timer2{*this, "Timer2", 1, true};

private:
    void formLoad() override { postBanner(); }
};

} // namespace shell::testing
