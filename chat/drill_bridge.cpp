#include "drill_bridge.h"

#include "chat_line.h"

#include <chrono>
#include <string_view>
#include <vector>

namespace chat {

namespace {

// The lines of `text`, broken at each line feed, carriage return or both, with the
// empty ones left out.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t const end = text.find_first_of("\r\n");
        std::string_view const line = text.substr(0, end);
        if (!line.empty())
            lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

constexpr char kLateClient[] =
    "Your lines reach the channel a whole move late: your chat client may be holding them back as flood protection. "
    "In irssi, /set cmd_queue_speed 0 turns that off.";

} // namespace

DrillBridge::DrillBridge(
    shell::PracticeWindow& window, Channel& channel, std::string scriptedPlayer, ScriptedLines scriptedLines)
    : window_(window), channel_(channel), scriptedPlayer_(std::move(scriptedPlayer)), scriptedLines_(scriptedLines)
{
    window_.onPosted = [this](std::string const& line) { posted(line); };
    window_.divertOwnInput([this](shell::TextBox& box) { sayOwnLine(box); });
    channel_.onMessage = [this](ChannelMessage const& message) { received(message); };
    channel_.onStatusChanged = [this] { statusChanged(); };
    channel_.onRenamed = [this](std::string const& from, std::string const& to) { renamed(from, to); };
    // A move or a verdict that could only go out after the drill's shortest delay
    // would come after its use.
    if (int const shortest = window_.shortestPeriod(); shortest > 0)
        channel_.limitDrillWait(std::chrono::milliseconds(shortest));
    statusChanged();
}

DrillBridge::~DrillBridge()
{
    window_.onPosted = nullptr;
    window_.divertOwnInput(nullptr);
    channel_.onMessage = nullptr;
    channel_.onStatusChanged = nullptr;
    channel_.onRenamed = nullptr;
}

void DrillBridge::posted(std::string const& line)
{
    // A scripted player's line is the bot's own chat. Every other line a drill posts
    // is its referee's, whose verdicts go out before the scripted player's moves, and
    // both before the host's chat.
    std::string const speaker = "(" + scriptedPlayer_ + ")";
    std::string_view unstamped = line;
    if (unstamped.starts_with('[') && unstamped.find(']') != std::string_view::npos)
        unstamped.remove_prefix(unstamped.find(']') + 1);
    if (unstamped.starts_with(speaker)) {
        previousMove_ = std::move(latestMove_);
        latestMove_ = std::string(unstamped.substr(speaker.size()));
    }
    if (!unstamped.starts_with(speaker))
        channel_.say(line, Priority::Verdict);
    else if (scriptedLines_ == ScriptedLines::AsOwnChat && line.starts_with(speaker))
        channel_.say(std::string_view(line).substr(speaker.size()), Priority::Drill);
    else
        channel_.say(line, Priority::Drill);
}

void DrillBridge::received(ChannelMessage const& message)
{
    if (!window_.isOpen())
        return;
    if (!channel_.sameNick(message.nick, window_.nickname())) {
        // The bot never hears itself, so a member who holds the scripted player's
        // name (the bot had to take another) would post lines that pass for the
        // drill's own and are judged as such; the channel shows them, the
        // transcript does not.
        if (!channel_.sameNick(message.nick, scriptedPlayer_))
            window_.showLine(shell::chatLine(message.nick, message.text));
        return;
    }
    checkLateness(message.text);
    window_.enterAsTrainee(message.text);
}

void DrillBridge::checkLateness(std::string const& text)
{
    // Another trainee, as a host passes the turn, starts a count of their own.
    if (!channel_.sameNick(lateTrainee_, window_.nickname())) {
        lateTrainee_ = window_.nickname();
        lateFollows_ = 0;
        toldLate_ = false;
    }
    if (latestMove_.empty())
        return;
    if (text == latestMove_) {
        lateFollows_ = 0;
        return;
    }
    if (previousMove_.empty() || text != previousMove_ || ++lateFollows_ < kLateFollows || toldLate_)
        return;
    toldLate_ = channel_.tell(window_.nickname(), kLateClient);
}

void DrillBridge::renamed(std::string const& from, std::string const& to)
{
    if (!window_.isOpen() || !channel_.sameNick(from, window_.nickname()))
        return;
    // The trainee plays on under the new name. The line is shown, not posted: the
    // channel has seen the change itself, and no drill takes it for a move.
    std::string const old = window_.nickname();
    if (channel_.sameNick(lateTrainee_, old))
        lateTrainee_ = to;
    window_.setNickname(to);
    window_.showLine("*** " + old + " is now known as " + to);
}

void DrillBridge::statusChanged()
{
    std::string const description = channel_.description();
    window_.setCaptionNote(description);
    // Trying again tells nothing new: the status says what the tries come to.
    Told told = told_;
    switch (channel_.status().state) {
    case ChannelState::Joined:
        told = Told::In;
        break;
    case ChannelState::NotInChannel:
    case ChannelState::Reconnecting:
        told = Told::Out;
        break;
    case ChannelState::Refused:
        told = Told::Refused;
        break;
    case ChannelState::Connecting:
    case ChannelState::Registering:
    case ChannelState::Joining:
        break;
    }
    if (told != told_)
        window_.setStatus(description);
    told_ = told;
    bool const joined = channel_.status().inChannel();
    // The channel learns which drill has come to it.
    if (joined && !inChannel_)
        channel_.say(window_.banner(), Priority::Drill);
    inChannel_ = joined;
}

void DrillBridge::sayOwnLine(shell::TextBox& box)
{
    std::string const text = box.text();
    box.setText({});
    // A paste of several lines goes out as one message a line, as chat clients send
    // it, however many lines it has; the host's chat waits behind the drill's lines.
    for (std::string_view const line : linesOf(text))
        if (channel_.say(line, Priority::Chat))
            window_.showLine(shell::chatLine(channel_.nick(), line));
}

} // namespace chat
