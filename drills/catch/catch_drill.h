#pragma once

// The catch drill: the wisket makes a random move each period; the trainee follows
// three of its moves in a row and then catches it.

#include "practice_window.h"

#include <array>
#include <vector>

namespace catchdrill {

using shell::Align;
using shell::Application;
using shell::Button;
using shell::CheckBox;
using shell::DelayOption;
using shell::Frame;
using shell::Int16;
using shell::kLabelFont;
using shell::kTitleFont;
using shell::Label;
using shell::ListBox;
using shell::OptionButton;
using shell::PracticeWindow;
using shell::TextBox;
using shell::Time;
using shell::Timer;

class CatchDrill final : public PracticeWindow {
public:
    explicit CatchDrill(Application& application);

    // Compared with the button's caption to tell whether the wisket is stopped, so these are more
    // than display text.
    static constexpr char const* kStart = "Start Wisket";
    static constexpr char const* kStop = "Stop Wisket";

    Label Label4{*this, "Label4", {720, 0, 5055, 375}, "ORBHUNT", {.font = kTitleFont, .align = Align::Center}};
    Frame Frame2{*this, "Frame2", {0, 360, 1695, 4335}, "Wisket Controls"};
    Button Command1{Frame2, "Command1", {240, 360, 1215, 495}, kStart};
    Label Label1{Frame2, "Label1", {120, 1080, 1455, 255}, "NickName", {.font = kLabelFont, .align = Align::Center}};
    TextBox Text2{*this, "Text2", {120, 1800, 1455, 285}, "NickName"};
    CheckBox Check1{*this, "Check1", {360, 2280, 975, 375}, "Time", {.font = kLabelFont}};
    // The delay options and the periods they give the wisket.
    static constexpr std::array<shell::DelayControl, 5> kDelays{{
        {"Option1", "0.5 sec", 500},
        {"Option2", "1 sec", 1000},
        {"Option3", "1.5 sec", 1500},
        {"Option4", "2 sec", 2000},
        {"Option5", "2.5 sec", 2500},
    }};
    OptionButton Option1{Frame2, "Option1", {360, 2460, 975, 195}, delayCaption(kDelays, "Option1")};
    OptionButton Option2{Frame2, "Option2", {360, 2640, 1095, 255}, delayCaption(kDelays, "Option2")};
    OptionButton Option3{Frame2, "Option3", {360, 2880, 1095, 195}, delayCaption(kDelays, "Option3")};
    OptionButton Option4{Frame2, "Option4", {360, 3120, 855, 195}, delayCaption(kDelays, "Option4")};
    OptionButton Option5{Frame2, "Option5", {360, 3360, 855, 195}, delayCaption(kDelays, "Option5")};
    // Not in the window as designed: hands the choice among the delay options to the
    // coach, in the room the frame has left below them.
    CheckBox Auto{Frame2, "Auto", {360, 3720, 975, 255}, "auto", {.accessibleName = "auto delay"}};
    Frame Frame1{*this, "Frame1", {1800, 360, 4815, 4335}, "Wisket Window"};
    ListBox List1{*this, "List1", {1920, 600, 4575, 3375}};
    TextBox Text1{Frame1, "Text1", {120, 3840, 4575, 285}};
    Label gotf{*this, "gotf", {6960, 4080, 1095, 255}, "0", {.counts = "streak"}};

    // moveindex picks from this list, so the draw in timer1Tick must cover exactly these seven
    // items. The last two stand in the opposite order in kJudgedMoves, which does no harm because
    // answers are matched by text and not by index.
    ListBox List2{*this, "List2", {},
        {"::up::", "::down::", "::left::", "::right::", "::backwards::", "::through the goal posts::",
            "::loop the loop::"},
        {.visible = false}};
    // Hidden flag for a running wisket: set on start, cleared on stop and on a catch, and read at
    // each tick of Timer1.
    CheckBox Check2{*this, "Check2", {}, "Check2", {.visible = false}};

    Timer Timer1{*this, "Timer1", 250, true};
    Timer Timer2{*this, "Timer2", 1, true};
    Timer Timer3{*this, "Timer3", 1, true};
    Timer Timer4{*this, "Timer4", 1, true};

    // Right answers in a row, held at 32767 at most; a catch needs 3 or more.
    Int16 streak{*this};
    Int16 moveindex{*this};

    std::vector<DelayOption> const delayOptions = delayOptionsOf(kDelays);

private:
    void formLoad() override;
    void text1KeyPress(int code);
    void command1Click();
    void timer1Tick();
    void timer3Tick();
    void timer4Tick();
};

} // namespace catchdrill
