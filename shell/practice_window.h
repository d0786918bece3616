#pragma once

// The practice window that all four programs share: a chat-like transcript, a
// nickname box and an input line, the echo of entered lines, the welcome banner, the
// transcript trimmer and the poll of the delay options.

#include "channel.h"
#include "chat_line.h"
#include "record.h"
#include "toolkit.h"

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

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
};

class PracticeWindow : public Window {
public:
    ListBox& transcript() const { return practice().transcript; }
    TextBox& inputLine() const { return practice().input; }
    // The current text of the nickname box, read afresh at every use.
    std::string const& nickname() const { return practice().nickname.text(); }
    // Whether lines are time-stamped now: the time option exists and is checked.
    bool stampsTime() const;

    std::string const& lastLine() const;
    std::string const& lineBeforeLast() const;
    void append(std::string line);

    // The chat line of a move under the current nickname.
    std::string moveLine(std::string_view move) const { return chatLine(nickname(), move); }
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
    // The option poller's tick: gives each of `timers` the chosen option's period.
    static void pollDelayOptions(std::span<DelayOption const> options, std::initializer_list<Timer*> timers);

    // When the line at `index` entered the transcript, on the scheduler's clock.
    Time lineTime(int index) const;
    // Whole milliseconds on the scheduler's clock from `from` to `to`, and until now.
    static int msBetween(Time from, Time to);
    int msSince(Time from) const { return msBetween(from, application().clock().now()); }
    // Hands an attempt to the practice record, if one is kept, with the wall-clock
    // time, the chosen delay, the time option and the nickname of this moment.
    void record(Attempt attempt) const;

    // Input line, nickname, buttons, check boxes in view, options, transcript.
    std::vector<Control*> tabOrder() override;

    // Joins the window to a real chat channel, where the program plays the drill's
    // scripted player, whose role is `scriptedPlayer`. The transcript then shows the
    // channel: the trainee's lines there (the nick in the nickname box) are handled
    // as lines entered in the input line, other members' lines only enter the
    // transcript, and what the drill posts is said to the channel, a line of the
    // scripted player as its text alone. A line typed into this program's own input
    // lines is said to the channel as plain chat and not judged. The caption names
    // the channel and how the connection stands. The channel outlives the window's
    // use of it.
    void useChannel(Channel& channel, std::string scriptedPlayer);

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

    void addLine(std::string line);
    // The chat line of `who` and `text`, time-stamped while the time option is checked.
    std::string chatLineNow(std::string_view who, std::string_view text) const;
    void channelMessage(ChannelMessage const& message);
    void channelStatusChanged();
    // A line of the program's own input line `box`, said as the bot's plain chat.
    void sayOwnLine(TextBox& box);

    std::string banner_;
    std::unique_ptr<PracticeControls> controls_;
    Channel* channel_ = nullptr;
    std::string scriptedPlayer_;
    std::string caption_;
    bool inChannel_ = false;
    // The drill's own key-press handler of the input line, which the channel's lines
    // of the trainee go through.
    std::function<void(int)> drillKeyPress_;
    // Set while a trainee's line from the channel runs through the submit path: its
    // echo is the channel's line and is not said again.
    bool echoingChannel_ = false;
    // Parallel to the transcript's lines.
    std::deque<Time> lineTimes_;
};

} // namespace shell
