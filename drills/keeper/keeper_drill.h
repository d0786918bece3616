#pragma once

// The keeper drill: the enemy chaser runs one of four scripted plays, one line per
// period; the trainee keeps goal by getting ready after the approach and blocking the
// goal that is shot at, and the keeper judge posts the verdicts.

#include "practice_window.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace keeperdrill {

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
using shell::Outcome;
using shell::PracticeWindow;
using shell::TextBox;
using shell::Timer;

class KeeperDrill final : public PracticeWindow {
public:
    explicit KeeperDrill(Application& application);

    static constexpr char const* kStart = "Start Chaser";
    static constexpr char const* kStop = "Stop Chaser";

    Label Label4{*this, "Label4", {720, 0, 5055, 375}, "WARDHOLD", {.font = kTitleFont, .align = Align::Center}};
    Frame Frame2{*this, "Frame2", {0, 360, 1695, 4335}, "Chaser Controls"};
    Button Command1{Frame2, "Command1", {240, 360, 1215, 495}, kStart};
    Label Label1{Frame2, "Label1", {120, 1080, 1455, 255}, "NickName", {.font = kLabelFont, .align = Align::Center}};
    // The speeds and the periods they give each line of a play.
    static constexpr std::array<shell::DelayControl, 3> kDelays{{
        {"Option1", "FAST", 1500},
        {"Option2", "MEDIUM", 3000},
        {"Option3", "SLOW", 4000},
    }};
    OptionButton Option1{Frame2, "Option1", {480, 2040, 975, 195}, delayCaption(kDelays, "Option1")};
    OptionButton Option2{Frame2, "Option2", {480, 2520, 1095, 255}, delayCaption(kDelays, "Option2")};
    OptionButton Option3{Frame2, "Option3", {480, 3000, 975, 195}, delayCaption(kDelays, "Option3")};
    // Not in the window as designed: hands the choice among the delay options to the
    // coach, in the room the frame has left below them.
    CheckBox Auto{Frame2, "Auto", {480, 3480, 975, 195}, "auto", {.accessibleName = "auto delay"}};
    TextBox Text2{*this, "Text2", {120, 1800, 1455, 285}, "NickName"};
    Frame Frame1{*this, "Frame1", {1800, 360, 4815, 4335}, "Chaser Window"};
    TextBox Text1{Frame1, "Text1", {120, 3840, 4575, 285}};
    ListBox List1{*this, "List1", {1920, 600, 4575, 3375}};

    // The time option and the three flags lie beyond the designed client area of
    // 6630 x 4740 twips; they come into view when the window is enlarged.
    CheckBox Check1{*this, "Check1", {7440, 240, 255, 195}, "Check1"};
    CheckBox a{*this, "a", {6360, 5640, 1575, 255}, "Check3"};
    CheckBox b{*this, "b", {6360, 6120, 1575, 255}, "Check3"};
    CheckBox scores{*this, "scores", {4560, 6000, 1095, 375}, "Check3"};
    CheckBox Check2{*this, "Check2", {}, "Check2", {.visible = false}};

    Timer leftgoal{*this, "leftgoal", 250, false};
    Timer centergoal{*this, "centergoal", 250, false};
    Timer rightgoal{*this, "rightgoal", 250, false};
    Timer pass{*this, "pass", 250, false};
    Timer Timer3{*this, "Timer3", 1, true};
    Timer Timer2{*this, "Timer2", 1, true};
    Timer Timer1{*this, "Timer1", 1, true};
    Timer Timer5{*this, "Timer5", 1, true};
    Timer Timer6{*this, "Timer6", 1, true};
    Timer Timer7{*this, "Timer7", 1, true};

    Int16 leftstep{*this};
    Int16 centerstep{*this};
    Int16 rightstep{*this};
    Int16 passstep{*this};
    Int16 play{*this};

    std::vector<DelayOption> const delayOptions = delayOptionsOf(kDelays);

private:
    // One of the enemy chaser's plays: its timer, its step counter, the lines of its
    // last three steps, and how it ends when the keeper does not block it.
    struct Play {
        std::string_view name;
        Timer& timer;
        Int16& step;
        std::string_view approach;
        std::string_view shot;
        std::string_view finalLine;
        Outcome unblocked;
    };

    void formLoad() override;
    void text1KeyPress(int code);
    void command1Click();
    // The tick of each play's timer: leftgoal, centergoal, rightgoal and pass.
    void playTick(Play const& current);
    void timer1Tick();
    void timer3Tick();
    void timer5Tick();
    void timer6Tick();
    void timer7Tick();
    void resetSteps();
    // For the practice record.
    void recordSave(Play const& current);
    // Milliseconds from the line before the last to the last line.
    int lastLineAnswerMs() const;
    Play const& drawnPlay() const;

    // Indexed by `play`.
    std::array<Play, 4> const plays_;

    // What the practice record keeps of the play under way.
    struct Save {
        std::optional<int> readyMs;
        std::optional<int> blockMs;
        std::optional<bool> namedGoal;
        std::optional<Outcome> verdict;
    };
    Save save_;
};

} // namespace keeperdrill
