#pragma once

// The practice window that all four programs share: a chat-like transcript, a
// nickname box and an input line, the echo of entered lines, the welcome banner, the
// transcript trimmer and the poll of the delay options.

#include "chat_line.h"
#include "drill_description.h"
#include "pace_setter.h"
#include "record.h"
#include "toolkit.h"

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class CompanionWindow;

// The trimmer keeps the transcript to this many lines.
inline constexpr int kTranscriptLimit = 17;

// The title across the top of every practice window, and the caption of its
// nickname label.
inline Font const kTitleFont{"Impact", 12, FontWeight::Black, "Liberation Sans Narrow"};
inline Font const kLabelFont{"MS Sans Serif", 12};

// A delay option and the period it gives the drill's delay timers.
struct DelayOption {
    OptionButton& option;
    int periodMs;
};

// The common controls, which each drill's window creates at its own places.
struct PracticeControls {
    ListBox& transcript;
    TextBox& input;
    TextBox& nickname;
    // Null in a program that has no time option.
    CheckBox* timeOption;
    Timer& trimmer;
    std::span<DelayOption const> delayOptions;
    // The check box that hands the choice among the delay options to the coach
    // ("auto"); null in a program without delay options.
    CheckBox* autoPace = nullptr;
};

class PracticeWindow : public Window {
public:
    ListBox& transcript() const { return practice().transcript; }
    TextBox& inputLine() const { return practice().input; }
    // The current text of the nickname box, read afresh at every use.
    std::string const& nickname() const { return practice().nickname.text(); }
    // Puts `nick` into the nickname box by code, which raises no event.
    void setNickname(std::string nick) { practice().nickname.setText(std::move(nick)); }
    // Whether lines are time-stamped now: the time option exists and is checked.
    bool stampsTime() const;

    std::string const& lastLine() const;
    std::string const& lineBeforeLast() const;
    void append(std::string line);

    bool isMove(std::string_view line, std::string_view move) const { return isChatLine(line, nickname(), move); }
    bool lastLineIsMove(std::string_view move) const { return isMove(lastLine(), move); }

    // Appends the chat line of `who` and `text`, time-stamped while the time option
    // is checked.
    void postChatLine(std::string_view who, std::string_view text);
    // Appends `text` as the trainee's chat line under the current nickname. Clearing
    // the input line is the drill's step.
    void echo(std::string_view text);

    // The period of the chosen delay option, or 0 while none is chosen.
    static int chosenPeriod(std::span<DelayOption const> options);
    // The shortest period among the window's delay options, or 0 when it has none.
    int shortestPeriod() const;
    // The option poller's tick: gives each of `timers` the chosen option's period.
    static void pollDelayOptions(std::span<DelayOption const> options, std::initializer_list<Timer*> timers);

    // A drill states its delays once, in a table that its description hands on: the
    // name, caption and period of each option. Its window makes the options from it.

    // The caption that `delays` gives the option called `name`.
    static std::string delayCaption(std::span<DelayControl const> delays, std::string_view name);
    // The window's options that `delays` names, each with its period; called once the
    // options are made.
    std::vector<DelayOption> delayOptionsOf(std::span<DelayControl const> delays) const;

    // When the line at `index` entered the transcript, on the scheduler's clock.
    Time lineTime(int index) const;
    // Whole milliseconds on the scheduler's clock from `from` to `to`, and until now.
    static int msBetween(Time from, Time to);
    int msSince(Time from) const { return msBetween(from, application().clock().now()); }
    // Hands an attempt to the practice record, if one is kept, with the wall-clock
    // time, the chosen delay, the time option and the nickname of this moment.
    // While auto is chosen, an attempt that goes to the record also goes to the pace,
    // which may choose another delay option.
    void record(Attempt attempt);
    // Where this window's attempts go instead of the application's recorder, for a
    // host whose windows each play in a channel of their own; none to go back.
    void setRecorder(Recorder* recorder) { recorder_ = recorder; }

    // Where the delay comes from while auto is chosen; with none, auto keeps the delay
    // chosen. A user's choice of a delay option ends auto.
    void setPace(PaceSetter* pace);
    bool followsPace() const;
    // Asks the pace for the period of the trainee named now, as a host does when the
    // turn passes; nothing unless auto is chosen.
    void restartPace();
    // What the caption says beside the designed one, such as how the window's channel
    // stands; empty for nothing. While auto is chosen the caption also names the
    // delay in force.
    void setCaptionNote(std::string note);

    // Input line, nickname, buttons, check boxes in view, options, transcript.
    std::vector<Control*> tabOrder() override;

    // Where the window's lines can go besides its transcript, such as a chat channel.
    // The window knows no channel: it tells of each line the drill posts, takes
    // lines in as the trainee would type them, and can hand its own input lines'
    // Enter elsewhere.

    // Called with each line the drill posts, after it has entered the transcript.
    std::function<void(std::string const& line)> onPosted;
    // Enters `text` as the trainee would type it into the input line, key by key and
    // then Enter, through the drill's own key handler; what stands in the input line
    // stays. Its echo enters the transcript but is not posted, since it came from
    // where posted lines go.
    void enterAsTrainee(std::string_view text);
    // Adds a line to the transcript that the drill did not post, such as another
    // member's chat.
    void showLine(std::string line);
    // From now on Enter in the window's own input lines (and its companion's) hands
    // the box to `onEnter` instead of the drill, which then hears lines only through
    // enterAsTrainee. An empty `onEnter` gives Enter back to the drill.
    void divertOwnInput(std::function<void(TextBox& box)> onEnter);
    std::string const& banner() const { return banner_; }

    // Public, so that a drill's description can hand its window over as a practice window.
    ~PracticeWindow() override;

protected:
    PracticeWindow(Application& application, std::string caption, Size client, std::string banner);

    // Called once by the drill's constructor, after it has made the controls.
    void usePracticeControls(PracticeControls controls);
    // The first steps of every load step: the banner goes through the input line
    // into the transcript.
    void postBanner();
    // The companion window whose input line counts as this window's, if there is one.
    virtual CompanionWindow* companion() { return nullptr; }

private:
    PracticeControls const& practice() const;

    // The chat line of `who` and `text`, time-stamped while the time option is checked.
    std::string chatLineNow(std::string_view who, std::string_view text) const;

    void autoPaceClick();
    void delayOptionClick();
    // Chooses the delay option of `periodMs` by code, where the window has one.
    void choosePeriod(int periodMs);
    void showCaption();

    std::string banner_;
    std::unique_ptr<PracticeControls> controls_;
    Recorder* recorder_ = nullptr;
    PaceSetter* pace_ = nullptr;
    std::string captionNote_;
    // The drill's own handlers of its input lines while they are diverted; the lines
    // entered as the trainee go through the key-press handler.
    bool diverted_ = false;
    std::function<void(int)> drillKeyPress_;
    std::function<void()> companionEnter_;
    std::function<void()> companionSend_;
    // Set while a line entered as the trainee runs through the submit path: its echo
    // is not posted again.
    bool enteringAsTrainee_ = false;
    // Parallel to the transcript's lines.
    std::deque<Time> lineTimes_;
};

} // namespace shell
