#include "practice_window.h"

#include "companion_window.h"
#include "text.h"

#include <cassert>
#include <chrono>

namespace shell {

PracticeWindow::PracticeWindow(Application& application, std::string caption, Size client, std::string banner)
    : Window(application, "Form1", WindowLook{std::move(caption), client}), banner_(std::move(banner))
{
}

PracticeWindow::~PracticeWindow() = default;

void PracticeWindow::usePracticeControls(PracticeControls controls)
{
    controls.transcript.setAccessibleName("Transcript");
    controls.input.setAccessibleName("Input line");
    controls.nickname.setAccessibleName("NickName");
    controls.trimmer.onTick = [this] {
        if (transcript().count() <= kTranscriptLimit)
            return;
        transcript().removeItem(0);
        lineTimes_.pop_front();
    };
    controls_ = std::make_unique<PracticeControls>(controls);
}

PracticeControls const& PracticeWindow::practice() const
{
    assert(controls_ && "a drill window must call usePracticeControls");
    return *controls_;
}

bool PracticeWindow::stampsTime() const
{
    return practice().timeOption && practice().timeOption->checked();
}

std::string const& PracticeWindow::lastLine() const
{
    return transcript().item(transcript().count() - 1);
}

std::string const& PracticeWindow::lineBeforeLast() const
{
    return transcript().item(transcript().count() - 2);
}

void PracticeWindow::append(std::string line)
{
    if (channel_) {
        // A scripted player's line is the bot's own chat.
        std::string const speaker = "(" + scriptedPlayer_ + ")";
        if (line.starts_with(speaker))
            channel_->say(std::string_view(line).substr(speaker.size()));
        else
            channel_->say(line);
    }
    addLine(std::move(line));
}

void PracticeWindow::addLine(std::string line)
{
    transcript().addItem(std::move(line));
    lineTimes_.push_back(application().clock().now());
}

void PracticeWindow::echo(std::string_view text)
{
    if (!echoingChannel_) {
        postChatLine(nickname(), text);
        return;
    }
    echoingChannel_ = false;
    addLine(chatLineNow(nickname(), text));
}

Time PracticeWindow::lineTime(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= lineTimes_.size())
        return application().clock().now();
    return lineTimes_[static_cast<std::size_t>(index)];
}

int PracticeWindow::msBetween(Time from, Time to)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

void PracticeWindow::record(Attempt attempt) const
{
    Recorder* recorder = application().recorder();
    if (!recorder)
        return;
    attempt.wallMs = application().timeOfDay().epochMs();
    attempt.periodMs = chosenPeriod(practice().delayOptions);
    attempt.timeOption = stampsTime();
    attempt.nickname = nickname();
    recorder->record(std::move(attempt));
}

std::string PracticeWindow::chatLineNow(std::string_view who, std::string_view text) const
{
    return stampsTime() ? stampedChatLine(application().timeOfDay().text(), who, text) : chatLine(who, text);
}

void PracticeWindow::postChatLine(std::string_view who, std::string_view text)
{
    append(chatLineNow(who, text));
}

int PracticeWindow::chosenPeriod(std::span<DelayOption const> options)
{
    for (DelayOption const& each : options)
        if (each.option.value())
            return each.periodMs;
    return 0;
}

void PracticeWindow::pollDelayOptions(std::span<DelayOption const> options, std::initializer_list<Timer*> timers)
{
    int const period = chosenPeriod(options);
    if (period == 0)
        return;
    for (Timer* timer : timers)
        timer->setInterval(period);
}

void PracticeWindow::useChannel(Channel& channel, std::string scriptedPlayer)
{
    channel_ = &channel;
    scriptedPlayer_ = std::move(scriptedPlayer);
    caption_ = caption();
    TextBox& input = inputLine();
    drillKeyPress_ = std::move(input.onKeyPress);
    input.onKeyPress = [this, &input](int code) {
        if (code == kEnterKey)
            sayOwnLine(input);
    };
    if (CompanionWindow* other = companion()) {
        other->onEnter = [this, other] { sayOwnLine(other->Text3); };
        if (other->onSend)
            other->onSend = [this, other] { sayOwnLine(other->Text3); };
    }
    channel.onMessage = [this](ChannelMessage const& message) { channelMessage(message); };
    channel.onStatusChanged = [this] { channelStatusChanged(); };
    channelStatusChanged();
}

void PracticeWindow::channelMessage(ChannelMessage const& message)
{
    if (!isOpen())
        return;
    if (!channel_->sameNick(message.nick, nickname())) {
        // The bot never hears itself, so a member who holds the scripted player's
        // name (the bot had to take another) would post lines that pass for the
        // drill's own and are judged as such; the channel shows them, the
        // transcript does not.
        if (!channel_->sameNick(message.nick, scriptedPlayer_))
            addLine(chatLine(message.nick, message.text));
        return;
    }
    // The trainee's line goes through the submit path as if typed into the input
    // line, key by key and then Enter; what the host had typed there stays.
    TextBox& input = inputLine();
    std::string const typed = input.text();
    input.setText(message.text);
    if (drillKeyPress_) {
        forEachCharacter(message.text, [this](char32_t code) { drillKeyPress_(static_cast<int>(code)); });
        echoingChannel_ = true;
        drillKeyPress_(kEnterKey);
        echoingChannel_ = false;
    }
    input.setText(typed);
}

void PracticeWindow::channelStatusChanged()
{
    setCaption(caption_ + " - " + channel_->description());
    bool const joined = channel_->status().inChannel();
    // The channel learns which drill has come to it.
    if (joined && !inChannel_)
        channel_->say(banner_);
    inChannel_ = joined;
}

void PracticeWindow::sayOwnLine(TextBox& box)
{
    std::string const line = box.text();
    box.setText({});
    if (channel_->say(line))
        addLine(chatLine(channel_->nick(), line));
}

void PracticeWindow::postBanner()
{
    inputLine().setText(banner_);
    append(inputLine().text());
    inputLine().setText({});
}

std::vector<Control*> PracticeWindow::tabOrder()
{
    std::vector<Control*> order{&inputLine(), &practice().nickname};
    auto const inView = [this](Control const& control) {
        Rect const& r = control.rect();
        return control.visible() && control.enabled() &&
            (&control.container() != static_cast<Container const*>(this) ||
                (r.left < look().client.width && r.top < look().client.height));
    };
    auto const addAll = [&](auto isKind) {
        for (Control* control : controls())
            if (isKind(control) && inView(*control))
                order.push_back(control);
    };
    addAll([](Control* c) { return dynamic_cast<Button*>(c) != nullptr; });
    addAll([](Control* c) { return dynamic_cast<CheckBox*>(c) != nullptr; });
    addAll([](Control* c) { return dynamic_cast<OptionButton*>(c) != nullptr; });
    order.push_back(&transcript());
    return order;
}

} // namespace shell
