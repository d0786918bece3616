#include "drill_bridge.h"

#include "chat_line.h"

namespace chat {

DrillBridge::DrillBridge(shell::PracticeWindow& window, Channel& channel, std::string scriptedPlayer)
    : window_(window), channel_(channel), scriptedPlayer_(std::move(scriptedPlayer)), caption_(window.caption())
{
    window_.onPosted = [this](std::string const& line) { posted(line); };
    window_.divertOwnInput([this](shell::TextBox& box) { sayOwnLine(box); });
    channel_.onMessage = [this](ChannelMessage const& message) { received(message); };
    channel_.onStatusChanged = [this] { statusChanged(); };
    statusChanged();
}

DrillBridge::~DrillBridge()
{
    window_.onPosted = nullptr;
    window_.divertOwnInput(nullptr);
    channel_.onMessage = nullptr;
    channel_.onStatusChanged = nullptr;
}

void DrillBridge::posted(std::string const& line)
{
    // A scripted player's line is the bot's own chat; the drill's lines go out before
    // the host's.
    std::string const speaker = "(" + scriptedPlayer_ + ")";
    if (line.starts_with(speaker))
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
    window_.enterAsTrainee(message.text);
}

void DrillBridge::statusChanged()
{
    window_.setCaption(caption_ + " - " + channel_.description());
    bool const joined = channel_.status().inChannel();
    // The channel learns which drill has come to it.
    if (joined && !inChannel_)
        channel_.say(window_.banner(), Priority::Drill);
    inChannel_ = joined;
}

void DrillBridge::sayOwnLine(shell::TextBox& box)
{
    std::string const line = box.text();
    box.setText({});
    if (channel_.say(line, Priority::Chat))
        window_.showLine(shell::chatLine(channel_.nick(), line));
}

} // namespace chat
