#include "chaser_drill.h"
#include "chaser_description.h"

#include <array>
#include <string_view>

namespace chaserdrill {

using namespace shell;

namespace {

constexpr std::string_view kBlocks = "(E-Keeper)Blocks goal";
constexpr std::string_view kBlocked = "------- NO SCORE - BLOCKED-------";
constexpr std::string_view kNoApproach = "--------- NO SCORE - NO APPROACH ------------";
constexpr std::string_view kNoShot = "--------- NO SCORE - NO SHOT TAKEN ------------";
constexpr std::string_view kScores = "--------- !!!!!! SCORES !!!!!! ------------";

struct KeeperAnswer {
    std::string_view move;
    std::string_view answer;
};

// The order of the keeper's comparisons. The keeper has no centre answer.
constexpr std::array<KeeperAnswer, 6> kKeeperAnswers{{
    {"shoots right goal", kBlocks},
    {"shoots left goal", kBlocks},
    {"shoots center goal", kBlocks},
    {"approaches right goal", "(E-Keeper)Moves to right goal"},
    {"approaches left goal", "(E-Keeper)Moves to left goal"},
    {"approaches center goal", "(E-Keeper)Moves to right goal"},
}};

} // namespace

ChaserDrill::ChaserDrill(Application& application)
    : PracticeWindow(application, "Pellmark", {7050, 4755}, "---- Welcome To Pellmark Created By Qorvane -------"),
      Form2(application)
{
    usePracticeControls({List1, Text1, Text2, &Check1, Timer2, delayOptions, &Auto});
    Text1.onKeyPress = [this](int code) { text1KeyPress(code); };
    Command1.onClick = [this] { command1Click(); };
    Command3.onClick = [this] { command3Click(); };
    Form2.onEnter = [this] { form2Text3Enter(); };
    Form2.onSend = [this] { form2Command1Click(); };
    Timer1.onTick = [this] { timer1Tick(); };
    Timer3.onTick = [this] { timer3Tick(); };
    Timer6.onTick = [this] { timer6Tick(); };
    Timer7.onTick = [this] { timer7Tick(); };
}

void ChaserDrill::formLoad()
{
    postBanner();
    Option4.setValue(true);
    armed = 0;
    Form2.show();
    Form2.setFocus();
}

void ChaserDrill::text1KeyPress(int code)
{
    if (code == kEnterKey) {
        echo(Text1.text());
        Text1.setText({});
    }
    // Every key starts a keeper cycle when none is under way. Enabling a running
    // Timer1 keeps its countdown, so typing on cannot hold the keeper off.
    Timer1.setEnabled(true);
}

void ChaserDrill::command3Click()
{
    // Unlike the load step, the button leaves the focus where it is.
    Form2.show();
}

void ChaserDrill::form2Text3Enter()
{
    companionLine();
}

void ChaserDrill::form2Command1Click()
{
    companionLine();
}

void ChaserDrill::companionLine()
{
    // Once this window has closed, a line from the companion window goes nowhere.
    if (!isOpen())
        return;
    echo(Form2.Text3.text());
    Form2.Text3.setText({});
    Timer1.setEnabled(true);
}

void ChaserDrill::command1Click()
{
    clearRecord();
}

void ChaserDrill::clearRecord()
{
    app.setValue(0);
    st.setValue(0);
    sc.setValue(0);
    forgetAttack();
}

void ChaserDrill::forgetAttack()
{
    attackStart_.reset();
    attackGoal_.clear();
    shotSeen_ = false;
}

void ChaserDrill::recordAttack(Outcome outcome)
{
    Attempt attack{.kind = kAttack, .outcome = outcome, .move = attackGoal_};
    if (attackStart_)
        attack.reactionMs = msSince(*attackStart_);
    record(std::move(attack));
}

void ChaserDrill::timer1Tick()
{
    linecount = static_cast<std::int16_t>(List1.count());
    if (armed == 0) {
        armed = 1;
        return;
    }
    // An answer appended here leaves the line at linecount - 1 where it was.
    for (KeeperAnswer const& keeper : kKeeperAnswers)
        if (isMove(List1.item(linecount - 1), keeper.move))
            append(std::string(keeper.answer));
    armed = 0;
    Timer1.setEnabled(false);
}

void ChaserDrill::timer3Tick()
{
    pollDelayOptions(delayOptions, {&Timer1});
}

void ChaserDrill::timer6Tick()
{
    struct Seen {
        std::string_view move;
        CheckBox& flag;
        std::string_view goal;
    };
    for (Seen const& seen : {Seen{"approaches left goal", app, "left goal"}, Seen{"shoots left goal", st, "left goal"},
             Seen{"scores left", sc, {}}, Seen{"approaches right goal", app, "right goal"},
             Seen{"shoots right goal", st, "right goal"}, Seen{"scores right", sc, {}},
             Seen{"approaches center goal", app, "center goal"}, Seen{"shoots center goal", st, "center goal"},
             Seen{"scores center", sc, {}}})
        if (lastLineIsMove(seen.move)) {
            seen.flag.setValue(1);
            // The attack's first move starts its time.
            if (!attackStart_)
                attackStart_ = lineTime(List1.count() - 1);
            bool const shot = &seen.flag == &st;
            if (shot || (!seen.goal.empty() && !shotSeen_))
                attackGoal_ = seen.goal;
            shotSeen_ = shotSeen_ || shot;
        }

    // Each rule reads the flags as the rules before it left them.
    if (lastLine() == kBlocks && !sc.checked()) {
        recordAttack(outcomes::kBlocked);
        forgetAttack();
        append(std::string(kBlocked));
        app.setValue(0);
        st.setValue(0);
    }
    if (sc.checked() && st.checked() && !app.checked()) {
        recordAttack(outcomes::kNoApproach);
        append(std::string(kNoApproach));
        clearRecord();
    }
    if (sc.checked() && !st.checked() && app.checked()) {
        recordAttack(outcomes::kNoShotTaken);
        append(std::string(kNoShot));
        clearRecord();
    }
    if (sc.checked() && st.checked() && app.checked()) {
        recordAttack(outcomes::kScores);
        append(std::string(kScores));
        clearRecord();
    }
}

void ChaserDrill::timer7Tick()
{
    if (!app.checked() && !st.checked()) {
        sc.setValue(0);
        // A lone score is no attack.
        forgetAttack();
    }
}

} // namespace chaserdrill
