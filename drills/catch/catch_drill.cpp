#include "drills/catch/catch_drill.h"

#include <array>
#include <limits>
#include <string_view>

namespace catchdrill {

namespace {

constexpr std::string_view kWisket = "Wisket";
constexpr std::string_view kCatches = "::catches::";

// The order in which the trainee's answer to a wisket line is judged.
constexpr std::array<std::string_view, 7> kJudgedMoves{
    "::up::",
    "::down::",
    "::left::",
    "::right::",
    "::backwards::",
    "::loop the loop::",
    "::through the goal posts::",
};

} // namespace

CatchDrill::CatchDrill(Application& application)
    : PracticeWindow(application, "Orbhunt", {8670, 4755}, "------ Welcome To Orbhunt Created By Qorvane -------")
{
    usePracticeControls({List1, Text1, Text2, &Check1, Timer2});
    Text1.onKeyPress = [this](int code) {
        if (code == kEnterKey)
            submit();
    };
    Command1.onClick = [this] { startOrStop(); };
    Timer1.onTick = [this] { moveWisket(); };
    Timer3.onTick = [this] { pollOptions(); };
    Timer4.onTick = [this] { gotf.setCaption(std::to_string(streak.get())); };
}

void CatchDrill::formLoad()
{
    postBanner();
    Option4.setValue(true);
    streak = 0;
}

void CatchDrill::submit()
{
    echo(Text1.text());
    Text1.setText({});

    std::string const& last = lastLine();
    std::string const& before = lineBeforeLast();
    for (std::string_view move : kJudgedMoves) {
        if (!isChatLine(before, kWisket, move))
            continue;
        if (isMove(last, move)) {
            // The counter stops at its largest value rather than overflow.
            if (streak < std::numeric_limits<std::int16_t>::max())
                streak = static_cast<std::int16_t>(streak + 1);
        } else {
            streak = 0;
        }
    }

    if (!isMove(last, kCatches))
        return;
    if (streak < 3) {
        append("------ NO CATCH ------");
        return;
    }
    append("------ CATCHES ------");
    Timer1.setEnabled(false);
    Command1.setCaption(kStart);
    Check2.setValue(0);
    append("------ !!! THE WISKET HAS BEEN CAUGHT !!! ------");
}

void CatchDrill::startOrStop()
{
    if (Command1.caption() == kStart) {
        Timer1.setEnabled(true);
        streak = 0;
        Check2.setValue(1);
        Command1.setCaption(kStop);
    } else {
        Command1.setCaption(kStart);
        Check2.setValue(0);
    }
}

void CatchDrill::moveWisket()
{
    if (!Check2.checked())
        return;
    moveindex = drawIndex(application().random(), 7);
    std::string_view const move = List2.item(moveindex);
    if (Check1.checked())
        append(stampedChatLine(application().timeOfDay().text(), kWisket, move));
    else
        append(chatLine(kWisket, move));
}

void CatchDrill::pollOptions()
{
    struct Choice {
        OptionButton& option;
        int period;
    };
    for (Choice const& choice : {Choice{Option1, 500}, Choice{Option2, 1000}, Choice{Option3, 1500},
             Choice{Option4, 2000}, Choice{Option5, 2500}})
        if (choice.option.value())
            Timer1.setInterval(choice.period);
}

} // namespace catchdrill
