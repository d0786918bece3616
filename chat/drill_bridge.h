#pragma once

// Joins a practice window to a chat channel. The transcript then shows the channel:
// the trainee's lines there (the nick in the nickname box) are entered as the
// trainee would type them, other members' lines only enter the transcript, and what
// the drill posts is said to the channel, a line of the scripted player as its text
// alone, or not at all when it could only go out after the drill's shortest delay. A
// line typed into the program's own input lines is said to the channel as plain chat
// and not judged, a paste of several lines as one message a line. When the trainee
// changes nickname in the channel, the nickname box follows. The caption names the
// channel and how the connection stands, and the channel hears the banner whenever
// the bot joins it. A trainee whose lines keep arriving a whole move late, as a chat
// client's flood queue holds them, is told so once, privately; the drill judges them
// as they came. The window's status, which a screen reader hears, says how the
// connection stands only when that changes meaning: lost (or never made), back,
// refused and why, each once, not at every try between.

#include "channel.h"
#include "practice_window.h"

#include <string>

namespace chat {

// How a line of the scripted player is said: as the bot's own chat ("::left::"), for a
// bot that plays the role under its name, or as the transcript shows it
// ("(Wisket)::left::"), for a host whose bot speaks for many drills.
enum class ScriptedLines { AsOwnChat, AsTranscript };

class DrillBridge final {
public:
    // Follows in a row that repeat the scripted player's line before its latest, after
    // which the trainee is told that their client may be holding their lines back.
    static constexpr int kLateFollows = 3;

    // `scriptedPlayer` is the role whose lines are the bot's own. The window and the
    // channel must outlive the bridge.
    DrillBridge(shell::PracticeWindow& window, Channel& channel, std::string scriptedPlayer,
        ScriptedLines scriptedLines = ScriptedLines::AsOwnChat);
    ~DrillBridge();
    DrillBridge(DrillBridge const&) = delete;
    DrillBridge& operator=(DrillBridge const&) = delete;

private:
    void posted(std::string const& line);
    void received(ChannelMessage const& message);
    void statusChanged();
    void renamed(std::string const& from, std::string const& to);
    void sayOwnLine(shell::TextBox& box);
    // Counts a trainee's line that repeats the scripted player's line before its
    // latest, and tells the trainee once when they keep coming so.
    void checkLateness(std::string const& text);

    shell::PracticeWindow& window_;
    Channel& channel_;
    std::string scriptedPlayer_;
    ScriptedLines scriptedLines_;
    bool inChannel_ = false;
    // The scripted player's latest line and the one before it, as its text alone.
    std::string latestMove_;
    std::string previousMove_;
    // Whom the late follows are counted for, and whether they were told.
    std::string lateTrainee_;
    int lateFollows_ = 0;
    bool toldLate_ = false;
    // What the status last said: in the channel, out of it, refused, or nothing yet.
    enum class Told { Nothing, In, Out, Refused };
    Told told_ = Told::Nothing;
};

} // namespace chat
