#pragma once

// The beater drill: the trainee hits the crassle at a player and must confirm the hit
// with a follow-up line before the player dodges.

#include "companion_window.h"
#include "practice_window.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace beaterdrill {

using shell::Align;
using shell::Application;
using shell::Button;
using shell::CheckBox;
using shell::CompanionWindow;
using shell::Control;
using shell::DelayOption;
using shell::Frame;
using shell::kLabelFont;
using shell::kTitleFont;
using shell::Label;
using shell::ListBox;
using shell::Menu;
using shell::OptionButton;
using shell::PracticeWindow;
using shell::TextBox;
using shell::Time;
using shell::Timer;

class BeaterDrill final : public PracticeWindow {
public:
    explicit BeaterDrill(Application& application);

    Label Label4{*this, "Label4", {1200, 0, 5055, 375}, "Vorlash", {.font = kTitleFont, .align = Align::Center}};
    Frame Frame2{*this, "Frame2", {0, 360, 2295, 4335}, "Beater Controls"};
    Button Command1{Frame2, "Command1", {360, 360, 1455, 375}, "Open Script Rom"};
    Label Label1{Frame2, "Label1", {360, 840, 1455, 255}, "NickName", {.font = kLabelFont, .align = Align::Center}};
    TextBox Text2{*this, "Text2", {240, 1560, 1815, 285}, "NickName"};
    // The delay options and the periods they give the dodge: each dodge comes half a
    // second later than its caption says, but for "1 sec".
    static constexpr std::array<shell::DelayControl, 9> kDelays{{
        {"Option1", "2 sec", 2500},
        {"Option2", "2.5 sec", 3000},
        {"Option3", "3 sec", 3500},
        {"Option4", "3.5 sec", 4000},
        {"Option5", "4 sec", 4500},
        {"Option6", "4.5 sec", 5000},
        {"Option7", "5 sec", 5500},
        {"Option8", "5.5 sec", 6000},
        {"Option9", "1 sec", 1000},
    }};
    OptionButton Option9{Frame2, "Option9", {120, 1920, 1215, 195}, delayCaption(kDelays, "Option9")};
    OptionButton Option1{Frame2, "Option1", {120, 2280, 975, 195}, delayCaption(kDelays, "Option1")};
    OptionButton Option2{Frame2, "Option2", {120, 2640, 1095, 255}, delayCaption(kDelays, "Option2")};
    OptionButton Option3{Frame2, "Option3", {120, 3000, 1095, 195}, delayCaption(kDelays, "Option3")};
    OptionButton Option4{Frame2, "Option4", {120, 3360, 855, 195}, delayCaption(kDelays, "Option4")};
    OptionButton Option5{Frame2, "Option5", {1320, 1920, 855, 195}, delayCaption(kDelays, "Option5")};
    OptionButton Option6{Frame2, "Option6", {1320, 2280, 855, 195}, delayCaption(kDelays, "Option6")};
    OptionButton Option7{Frame2, "Option7", {1320, 2640, 735, 195}, delayCaption(kDelays, "Option7")};
    OptionButton Option8{Frame2, "Option8", {1320, 3000, 855, 195}, delayCaption(kDelays, "Option8")};
    // Not in the window as designed: hands the choice among the delay options to the
    // coach, in the room the frame has left beside them.
    CheckBox Auto{Frame2, "Auto", {1320, 3360, 855, 195}, "auto", {.accessibleName = "auto delay"}};
    Frame Frame1{*this, "Frame1", {2400, 360, 5295, 4335}, "Beater Window"};
    ListBox List1{*this, "List1", {2520, 600, 4095, 3375}};
    TextBox Text1{Frame1, "Text1", {120, 3840, 5055, 285}};
    ListBox List3{*this, "List3", {6720, 600, 855, 3375}, {"-PARTS-", "head", "back", "hand", "foot", "leg", "arm"},
        {.accessibleName = "Parts"}};

    Menu file{*this, "file", "File",
        {
            {"help", "The Format is    -   hits crassle at <nicks> <part>"},
            {"help2", "Followed by       -    hits <samenick> <part>"},
            {"help3", "-"},
            {"help4", "I Appolagise fo the program - but beater is SO hard to do"},
            {"dsf", "-"},
            {"help5", "SPELLING IS IMPORTANT - IT WONT WORK WITHOUT CORRECT SPELLING"},
        }};

    // The pending-hit flag lies beyond the right edge of the client area; the skip
    // flag is hidden.
    CheckBox Check{*this, "Check", {7920, 600, 975, 255}, "Check"};
    CheckBox Check2{*this, "Check2", {}, "Check2", {.visible = false}};

    Timer Timer1{*this, "Timer1", 1000, false};
    Timer Timer2{*this, "Timer2", 1, true};
    Timer Timer3{*this, "Timer3", 1, true};
    Timer Timer4{*this, "Timer4", 1, true};

    CompanionWindow Form2{application()};

    std::vector<DelayOption> const delayOptions = delayOptionsOf(kDelays);

    // Input line, nickname, button, options, transcript, then the parts list.
    std::vector<Control*> tabOrder() override;

private:
    CompanionWindow* companion() override { return &Form2; }
    void formLoad() override;
    void formUnload() override;
    void text1KeyPress(int code);
    void command1Click();
    void form2Text3Enter();
    void timer1Tick();
    void timer3Tick();
    void timer4Tick();
    // The submit path of either input line.
    void submit(TextBox& input);

    // For the practice record: when the pending opening hit and its follow-up came,
    // the part it was thrown at, and the first line since that was no hit.
    std::optional<Time> openingAt_;
    std::optional<Time> followUpAt_;
    std::string openingPart_;
    std::optional<Time> wrongLineAt_;
};

} // namespace beaterdrill
