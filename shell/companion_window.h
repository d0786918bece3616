#pragma once

// The small "Script Rom" window of the programs that have one: a second input line
// whose lines the owning practice window handles.

#include "toolkit.h"

#include <functional>

namespace shell {

class CompanionWindow final : public Window {
public:
    explicit CompanionWindow(Application& application);

    static inline Look const kDisabled{.enabled = false};

    TextBox Text1{*this, "Text1", {360, 480, 1815, 285}, {}, kDisabled};
    ListBox List1{*this, "List1", {360, 840, 1815, 840},
        {"#qqpractice", "#jjpractice", "#vvpractice", "#hhpractice", "#urk-field"}, kDisabled};
    TextBox Text2{*this, "Text2", {2520, 480, 1815, 285}, {}, kDisabled};
    ListBox List2{*this, "List2", {2520, 840, 1815, 840}, {"chaser", "beater", "keeper"}, kDisabled};
    TextBox Text3{*this, "Text3", {360, 1920, 2535, 285}};
    Button Command1{*this, "Command1", {3360, 1920, 735, 375}, "Send"};

    // What Enter in the input line and a click on "Send" do is the owner's.
    std::function<void()> onEnter;
    std::function<void()> onSend;

    std::vector<Control*> tabOrder() override;

private:
    void formLoad() override;
};

} // namespace shell
