#pragma once

// The chaser drill: the trainee approaches a goal, shoots and declares the score,
// while a scripted enemy keeper answers the last move two periods after a key press
// and a score judge posts the verdicts.

#include "companion_window.h"
#include "practice_window.h"

#include <array>
#include <optional>
#include <vector>

namespace chaserdrill {

using shell::Align;
using shell::Application;
using shell::Button;
using shell::CheckBox;
using shell::CompanionWindow;
using shell::DelayOption;
using shell::Frame;
using shell::Int16;
using shell::kLabelFont;
using shell::kTitleFont;
using shell::Label;
using shell::ListBox;
using shell::OptionButton;
using shell::Outcome;
using shell::PracticeWindow;
using shell::TextBox;
using shell::Time;
using shell::Timer;

class ChaserDrill final : public PracticeWindow {
public:
    explicit ChaserDrill(Application& application);

    Label Label4{*this, "Label4", {720, 0, 5055, 375}, "Pellmark", {.font = kTitleFont, .align = Align::Center}};
    Button Command3{*this, "Command3", {0, 0, 1575, 375}, "Load Script Rom"};
    Frame Frame2{*this, "Frame2", {0, 360, 2055, 4335}, "Keeper Controls"};
    // Reset clears flags that lie out of sight, so a screen reader says it was done.
    Button Command1{Frame2, "Command1", {480, 360, 1215, 495}, "Reset", {.confirmation = "Attack reset"}};
    Label Label1{Frame2, "Label1", {360, 1080, 1455, 255}, "NickName", {.font = kLabelFont, .align = Align::Center}};
    TextBox Text2{*this, "Text2", {120, 1800, 1815, 285}, "NickName"};
    CheckBox Check1{*this, "Check1", {480, 2280, 975, 375}, "Time", {.font = kLabelFont}};
    // The delay options and the periods they give the keeper's cycle, two of which pass
    // before it answers.
    static constexpr std::array<shell::DelayControl, 10> kDelays{{
        {"Option1", "2 sec", 2000},
        {"Option2", "2.5 sec", 2500},
        {"Option3", "3 sec", 3000},
        {"Option4", "3.5 sec", 3500},
        {"Option5", "4 sec", 4000},
        {"Option6", "4.5 sec", 4500},
        {"Option7", "5 sec", 5000},
        {"Option8", "5.5 sec", 5500},
        {"Option9", "6 sec", 6000},
        {"Option10", "6.5 sec", 6500},
    }};
    OptionButton Option1{Frame2, "Option1", {120, 2460, 975, 195}, delayCaption(kDelays, "Option1")};
    OptionButton Option2{Frame2, "Option2", {120, 2640, 1095, 255}, delayCaption(kDelays, "Option2")};
    OptionButton Option3{Frame2, "Option3", {120, 2880, 1095, 195}, delayCaption(kDelays, "Option3")};
    OptionButton Option4{Frame2, "Option4", {120, 3120, 855, 195}, delayCaption(kDelays, "Option4")};
    OptionButton Option5{Frame2, "Option5", {120, 3360, 855, 195}, delayCaption(kDelays, "Option5")};
    OptionButton Option6{Frame2, "Option6", {1080, 2520, 855, 195}, delayCaption(kDelays, "Option6")};
    OptionButton Option7{Frame2, "Option7", {1080, 2760, 855, 195}, delayCaption(kDelays, "Option7")};
    OptionButton Option8{Frame2, "Option8", {1080, 3000, 855, 195}, delayCaption(kDelays, "Option8")};
    OptionButton Option9{Frame2, "Option9", {1080, 3240, 975, 195}, delayCaption(kDelays, "Option9")};
    OptionButton Option10{Frame2, "Option10", {1080, 3480, 855, 195}, delayCaption(kDelays, "Option10")};
    // Not in the window as designed: hands the choice among the delay options to the
    // coach, in the room the frame has left below them.
    CheckBox Auto{Frame2, "Auto", {1080, 3720, 855, 195}, "auto", {.accessibleName = "auto delay"}};
    Frame Frame1{*this, "Frame1", {2160, 360, 4815, 4335}, "Chaser Window"};
    ListBox List1{*this, "List1", {2280, 600, 4575, 3375}};
    TextBox Text1{Frame1, "Text1", {120, 3840, 4575, 285}};

    // The flags of the attack record lie beyond the right edge of the 7050-twip-wide
    // window, so that they show only when the window is widened.
    CheckBox app{*this, "app", {7200, 480, 975, 255}, "app"};
    CheckBox st{*this, "st", {7200, 840, 975, 255}, "st"};
    CheckBox sc{*this, "sc", {7200, 1200, 975, 255}, "sc"};

    // Settling runs the watchers in this order, so the judge (Timer6) always runs
    // before the cleaner (Timer7) and a lone score leaves `sc` clear.
    Timer Timer1{*this, "Timer1", 0, false};
    Timer Timer2{*this, "Timer2", 1, true};
    Timer Timer3{*this, "Timer3", 1, true};
    Timer Timer6{*this, "Timer6", 1, true};
    Timer Timer7{*this, "Timer7", 1, true};

    Int16 linecount{*this};
    Int16 armed{*this};

    // The "Script Rom" window; it stays open when this window closes.
    CompanionWindow Form2;

    std::vector<DelayOption> const delayOptions = delayOptionsOf(kDelays);

private:
    CompanionWindow* companion() override { return &Form2; }
    void formLoad() override;
    void text1KeyPress(int code);
    void command1Click();
    void command3Click();
    void form2Text3Enter();
    void form2Command1Click();
    // What a line sent from the companion window does.
    void companionLine();
    void clearRecord();
    void timer1Tick();
    void timer3Tick();
    void timer6Tick();
    void timer7Tick();
    void recordAttack(Outcome outcome);

    // For the practice record: when the first move of the attack under way came, and
    // the goal it went for: the goal shot at, or else the goal approached.
    std::optional<Time> attackStart_;
    std::string attackGoal_;
    bool shotSeen_ = false;
    void forgetAttack();
};

} // namespace chaserdrill
