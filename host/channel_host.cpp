/*
 * Serves one chat channel: parses members' lines into commands and runs one hosted drill window
 * for a trainee and a queue. A line goes through received, which hands plain lines to the drill
 * and puts commands through the rate limit and the permission check before run dispatches them.
 * The command handlers share the chosen drill, the window and the trainee, and answer through
 * reply. The window exists from openDrill to closeDrill, and changing the drill under a trainee
 * closes and reopens it. Questions about past results go to the record's reader and are answered
 * by a callback.
 */
#include "channel_host.h"

#include "buttons.h"
#include "window.h"

#include <algorithm>

namespace host {

namespace {

// Finds a drill's control by name and type. The first control with that name decides: if it is of
// another type the cast gives null, and no later control is tried.
template <class C> C* controlNamed(shell::Window& window, std::string_view name)
{
    // An empty name is how a drill's description says it has no such control, so it must not match
    // a control that happens to be unnamed.
    if (name.empty())
        return nullptr;
    for (shell::Control* control : window.controls())
        if (control->name() == name)
            return dynamic_cast<C*>(control);
    return nullptr;
}

// Compares without regard to case for A to Z only, whatever the locale. It serves drill names and
// delay captions; nicknames go through the channel's sameNick, which knows the network's own
// rules.
bool sameText(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string listed(std::deque<std::string> const& nicks)
{
    std::string text;
    for (std::string const& nick : nicks)
        text += (text.empty() ? "" : ", ") + nick;
    return text;
}

// Splits at runs of spaces and tabs, so no empty word comes out. For "ann  x" the first word ends
// at 3, the next begins at 5 and finds no blank after it, so min turns npos into the size, 6, and
// the following search ends the loop.
std::vector<std::string> wordsOf(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        std::size_t const end = std::min(text.find_first_of(" \t", at), text.size());
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

} // namespace

// The drill list must not be empty, since its front is the first default. The recorder only stores
// the reference to this host here, as members declared after it are not built yet.
ChannelHost::ChannelHost(
    shell::Application& application, chat::Channel& channel, shell::DrillList drills, Recording recording)
    : application_(application), channel_(channel), allDrills_(drills), drills_(drills), defaultDrill_(drills.front()),
      drill_(drills.front()), drillChannel_(channel), recording_(std::move(recording)), recorder_(*this)
{
    channel_.onMessage = [this](chat::ChannelMessage const& message) { received(message); };
    // The drill's callback is looked up at each event, because it may be unset while no drill is
    // open, and calling an empty std::function throws.
    channel_.onStatusChanged = [this] {
        if (drillChannel_.onStatusChanged)
            drillChannel_.onStatusChanged();
    };
    // Keeps the trainee and the queue under their current nicknames, so that a renamed member can
    // still say !done and keeps the place in the queue. The host's own names change before the
    // drill hears of it.
    channel_.onRenamed = [this](std::string const& from, std::string const& to) {
        if (channel_.sameNick(from, trainee_))
            trainee_ = to;
        for (std::string& nick : queue_)
            if (channel_.sameNick(from, nick))
                nick = to;
        if (drillChannel_.onRenamed)
            drillChannel_.onRenamed(from, to);
    };
}

// The channel outlives the host and its callbacks hold `this`, so they are emptied here. The drill
// is closed first, while the channel is still fully connected.
ChannelHost::~ChannelHost()
{
    closeDrill();
    channel_.onMessage = nullptr;
    channel_.onStatusChanged = nullptr;
    channel_.onRenamed = nullptr;
}

// Applies a first or reloaded configuration. The old default is kept aside to tell whether the
// reload changed it; the drill in use is judged only after the new list and default are in place.
void ChannelHost::configure(ChannelConfig const& config)
{
    shell::DrillDescription const* const previousDefault = defaultDrill_;
    prefix_ = config.prefix;
    who_ = config.who;
    allowed_.clear();
    for (shell::DrillDescription const* drill : allDrills_)
        if (config.drills.empty() ||
            std::find(config.drills.begin(), config.drills.end(), drill->program) != config.drills.end())
            allowed_.push_back(drill);
    // A configuration that names none of the known drills allows them all, which keeps the list
    // from being empty for the front() below.
    if (allowed_.empty())
        allowed_.assign(allDrills_.begin(), allDrills_.end());
    drills_ = allowed_;
    // The first allowed drill stands in when the configured default is missing or not allowed.
    defaultDrill_ = drills_.front();
    for (shell::DrillDescription const* drill : drills_)
        if (drill->program == config.defaultDrill)
            defaultDrill_ = drill;
    defaultDelay_ = config.defaultDelay;
    // With a window open, an allowed drill stays even if the default changed. With none open, it
    // stays only if the default is the same; otherwise the channel moves to the new default
    // without a word.
    bool const allowed = std::find(drills_.begin(), drills_.end(), drill_) != drills_.end();
    // A captain's choice stands through a reload that leaves the default as it was.
    if (allowed && (window_ || defaultDrill_ == previousDefault))
        return;
    drill_ = defaultDrill_;
    if (window_) {
        reply("The drill is " + std::string(drill_->program) + " now.");
        closeDrill();
        openDrill();
    }
}

void ChannelHost::received(chat::ChannelMessage const& message)
{
    // An action is never read as a command, whatever its text, and goes to the drill like other
    // talk.
    std::optional<Reading> const reading = message.action ? std::nullopt : readCommand(message.text, prefix_);
    if (!reading) {
        if (drillChannel_.onMessage)
            drillChannel_.onMessage(message);
        return;
    }
    // Counted before the command's validity and the member's rights are looked at, so that
    // misspelled and refused commands, which cost a reply too, use up the allowance. Beyond it
    // there is no answer at all.
    if (!withinLimit(message.nick))
        return;
    if (!reading->command) {
        reply(reading->error);
        return;
    }
    // The switch names each verb and has no default, so that a compiler can warn when a new verb
    // has not been sorted into one group or the other.
    if (!mayCommand(message.nick)) {
        switch (reading->command->verb) {
        // What only tells is for everyone.
        case Verb::Help:
        case Verb::Drills:
        case Verb::Status:
        case Verb::Best:
        case Verb::Stats:
        case Verb::Top:
            break;
        case Verb::Drill:
        case Verb::Train:
        case Verb::Done:
        case Verb::Start:
        case Verb::Stop:
        case Verb::Reset:
        case Verb::Delay:
        case Verb::Time:
            reply(refusal(message.nick));
            return;
        }
    }
    run(message.nick, *reading->command);
}

bool ChannelHost::mayCommand(std::string const& nick) const
{
    // Without rankOf everyone counts as a plain member, so a rule of voiced members or operators
    // then refuses everybody.
    irc::MemberRank const rank = rankOf ? rankOf(nick) : irc::MemberRank::Member;
    switch (who_.kind) {
    case Who::Kind::Anyone:
        return true;
    case Who::Kind::Voiced:
        return rank != irc::MemberRank::Member;
    case Who::Kind::Operators:
        return rank == irc::MemberRank::Operator;
    case Who::Kind::Named:
        return std::any_of(who_.names.begin(), who_.names.end(),
            [&](std::string const& name) { return channel_.sameNick(name, nick); });
    }
    return false;
}

std::string ChannelHost::refusal(std::string const& nick) const
{
    switch (who_.kind) {
    case Who::Kind::Voiced:
        return nick + ", only voiced members and operators command the drill here.";
    case Who::Kind::Operators:
        return nick + ", only the channel's operators command the drill here.";
    case Who::Kind::Anyone:
    case Who::Kind::Named:
        break;
    }
    return nick + ", only those the host names command the drill here.";
}

// A sliding window over the accepted commands. With five taken at seconds 0 to 4, a sixth at 9 is
// refused, while one at 10 passes because the entry from 0 has just expired. Refused commands are
// not stored, so repeating them does not lengthen the wait.
bool ChannelHost::withinLimit(std::string const& nick)
{
    core::Time const now = application_.clock().now();
    // Askers with nothing left in the window are forgotten, so the list stays as
    // short as the channel's recent askers.
    for (Asker& asker : askers_)
        while (!asker.times.empty() && now - asker.times.front() >= kCommandWindow)
            asker.times.pop_front();
    std::erase_if(askers_, [](Asker const& asker) { return asker.times.empty(); });
    auto const found = std::find_if(
        askers_.begin(), askers_.end(), [&](Asker const& asker) { return channel_.sameNick(asker.nick, nick); });
    Asker& asker = found != askers_.end() ? *found : askers_.emplace_back(Asker{nick, {}});
    if (asker.times.size() >= static_cast<std::size_t>(kCommandsPerWindow))
        return false;
    asker.times.push_back(now);
    return true;
}

void ChannelHost::reply(std::string const& text)
{
    if (prefix_ == '!') {
        channel_.say(text, chat::Priority::Chat);
        return;
    }
    // Every command a reply names is written with the channel's own prefix.
    std::string named = text;
    // Replies are written with '!', and only one that starts a word and precedes a lowercase
    // letter is replaced: with the prefix '.', "No such drill; !drills lists them." says
    // ".drills". An exclamation mark after a word stays.
    for (std::size_t at = 0; at + 1 < named.size(); ++at)
        if (named[at] == '!' && named[at + 1] >= 'a' && named[at + 1] <= 'z' && (at == 0 || named[at - 1] == ' '))
            named[at] = prefix_;
    channel_.say(named, chat::Priority::Chat);
}

// Carries out a command that has passed the limit and the permission check in received; nothing
// here checks them again.
void ChannelHost::run(std::string const& nick, Command const& command)
{
    switch (command.verb) {
    case Verb::Help:
        help(command.argument);
        break;
    case Verb::Drills: {
        std::string text = "Drills:";
        for (shell::DrillDescription const* drill : drills_)
            text += " " + std::string(drill->program) + " (" + std::string(drill->position) + ")";
        reply(text);
        break;
    }
    case Verb::Drill:
        chooseDrill(command.argument);
        break;
    case Verb::Status:
        status();
        break;
    case Verb::Train:
        train(nick);
        break;
    case Verb::Done:
        done(nick);
        break;
    case Verb::Start:
    case Verb::Stop:
        startStop(command.verb == Verb::Start);
        break;
    case Verb::Reset:
        reset();
        break;
    case Verb::Delay:
        delay(command.argument);
        break;
    case Verb::Time:
        time(command.argument == "on");
        break;
    case Verb::Best:
        best(nick, command.argument);
        break;
    case Verb::Stats:
        stats(nick, command.argument);
        break;
    case Verb::Top:
        top(command.argument);
        break;
    }
}

void ChannelHost::help(std::string const& about)
{
    if (about.empty()) {
        std::string text = "Commands:";
        for (VerbText const& verb : verbs())
            text += " !" + std::string(verb.word);
        reply(text + "; !help COMMAND tells more.");
        return;
    }
    // The mark is optional, so "!help !train" and "!help train" find the same verb.
    std::string_view name = about;
    if (name.starts_with('!'))
        name.remove_prefix(1);
    VerbText const* const verb = verbNamed(name);
    reply(verb ? std::string(verb->usage) : "No such command; !help lists them.");
}

// Matches a drill's program or its position, in either case of letters, among the drills allowed
// here only. The search does not stop at a match, so the last one in the list wins. Null means no
// match.
shell::DrillDescription const* ChannelHost::drillNamed(std::string_view name) const
{
    shell::DrillDescription const* chosen = nullptr;
    for (shell::DrillDescription const* drill : drills_)
        if (sameText(drill->program, name) || sameText(drill->position, name))
            chosen = drill;
    return chosen;
}

void ChannelHost::chooseDrill(std::string const& name)
{
    shell::DrillDescription const* const chosen = drillNamed(name);
    if (!chosen) {
        reply("No such drill; !drills lists them.");
        return;
    }
    if (chosen == drill_) {
        reply("The drill is " + std::string(drill_->program) + " already.");
        return;
    }
    // The choice is stored before the window is replaced, since openDrill builds whatever drill_
    // points to. With nobody training it just waits for the next !train.
    drill_ = chosen;
    reply("The drill is " + std::string(drill_->program) + " now.");
    if (window_) {
        closeDrill();
        openDrill();
    }
}

void ChannelHost::status()
{
    std::string text = "Drill: " + std::string(drill_->program);
    if (shell::DelayControl const* delay = currentDelay())
        text += " at " + std::string(delay->caption);
    text += "; trainee: " + (trainee_.empty() ? std::string("nobody") : trainee_);
    if (!queue_.empty())
        text += "; queue: " + listed(queue_);
    reply(text + ".");
}

// Makes the member the trainee when the place is free, else queues them. Together with done this
// keeps the queue empty whenever there is no trainee, so a free place can be given without looking
// at the queue.
void ChannelHost::train(std::string const& nick)
{
    if (isTrainee(nick)) {
        reply(nick + ", you are training already.");
        return;
    }
    if (!trainee_.empty()) {
        if (std::any_of(queue_.begin(), queue_.end(),
                [&](std::string const& queued) { return channel_.sameNick(queued, nick); })) {
            reply(nick + ", you are in the queue already.");
            return;
        }
        if (queue_.size() >= kLongestQueue) {
            reply("The queue is full.");
            return;
        }
        queue_.push_back(nick);
        reply(nick + ", you are number " + std::to_string(queue_.size()) + " in the queue.");
        return;
    }
    // Must be set before openDrill, which gives this nickname to the new window.
    trainee_ = nick;
    reply(nick + " trains at " + std::string(drill_->program) + " now.");
    openDrill();
}

void ChannelHost::done(std::string const& nick)
{
    if (!isTrainee(nick)) {
        // A member who is not the trainee may still be waiting; !done then gives up the place in
        // the queue and leaves the drill alone.
        auto const queued = std::find_if(
            queue_.begin(), queue_.end(), [&](std::string const& other) { return channel_.sameNick(other, nick); });
        if (queued == queue_.end()) {
            reply(nick + ", you are not training.");
            return;
        }
        queue_.erase(queued);
        reply(nick + " has left the queue.");
        return;
    }
    if (queue_.empty()) {
        trainee_.clear();
        reply(nick + " is done; nobody trains now.");
        closeDrill();
        return;
    }
    // The next in the queue takes over the window as it stands: only the nickname changes, and the
    // drill, its settings and its recording session go on.
    trainee_ = queue_.front();
    queue_.pop_front();
    reply(nick + " is done; " + trainee_ + " trains now.");
    if (window_)
        window_->setNickname(trainee_);
}

void ChannelHost::startStop(bool start)
{
    shell::ControlsDescription const& controls = drill_->controls;
    if (controls.startStop.empty()) {
        reply(std::string(drill_->program) + " has no start or stop: its scripted player answers your lines.");
        return;
    }
    if (!window_) {
        reply("Nobody trains; !train first.");
        return;
    }
    // The one button both starts and stops, and its caption names what a click would do next. A
    // click is therefore right only when the caption is the wanted one: while the stop caption
    // shows, !start finds no match and answers that it runs already.
    auto* const button = controlNamed<shell::Button>(*window_, controls.startStop);
    std::string_view const wanted = start ? controls.startCaption : controls.stopCaption;
    if (!button || button->caption() != wanted) {
        reply(start ? "It runs already." : "It is stopped already.");
        return;
    }
    button->click();
}

void ChannelHost::reset()
{
    if (drill_->controls.reset.empty()) {
        reply(std::string(drill_->program) + " has no reset.");
        return;
    }
    if (!window_) {
        reply("Nobody trains; !train first.");
        return;
    }
    if (auto* const button = controlNamed<shell::Button>(*window_, drill_->controls.reset))
        button->click();
}

// Needs an open window, because the delay is set by clicking the window's own option.
void ChannelHost::delay(std::string const& wanted)
{
    if (!window_) {
        reply("Nobody trains; !train first.");
        return;
    }
    for (shell::DelayControl const& delay : drill_->controls.delays) {
        std::string_view const caption = delay.caption;
        // Accepts the whole caption or its first word, so a caption like "5 seconds" would answer
        // to "5". Without a space, find gives npos and substr returns the whole caption.
        if (!sameText(caption, wanted) && !sameText(caption.substr(0, caption.find(' ')), wanted))
            continue;
        if (auto* const option = controlNamed<shell::OptionButton>(*window_, delay.name))
            option->click();
        reply("Delay: " + std::string(caption) + ".");
        return;
    }
    std::string captions;
    for (shell::DelayControl const& delay : drill_->controls.delays)
        captions += (captions.empty() ? "" : ", ") + std::string(delay.caption);
    reply("No such delay; " + std::string(drill_->program) + " has " + captions + ".");
}

void ChannelHost::time(bool on)
{
    if (!window_) {
        reply("Nobody trains; !train first.");
        return;
    }
    auto* const box = controlNamed<shell::CheckBox>(*window_, drill_->controls.timeOption);
    if (!box) {
        reply(std::string(drill_->program) + " has no time stamps.");
        return;
    }
    // A click flips the box, so it is given only when the state differs from the wanted one: a
    // checked box is clicked for off and left alone for on.
    if ((box->value() == 1) != on)
        box->click();
}

// Builds the window for drill_ and trainee_, which must both be set. The recording session begins
// before the window gets the recorder, so that an attempt cannot be filed under the previous
// drill's session.
void ChannelHost::openDrill()
{
    window_ = drill_->makeWindow(application_);
    window_->setNickname(trainee_);
    recorder_.begin(drill_->program);
    window_->setRecorder(&recorder_);
    window_->show();
    // The bridge gets drillChannel_, not the real channel, so the drill sees only the lines
    // received passes on, and taking the bridge down leaves the host's own callbacks in place.
    bridge_ = std::make_unique<chat::DrillBridge>(
        *window_, drillChannel_, std::string(drill_->scriptedPlayer), chat::ScriptedLines::AsTranscript);
    // The bridge limits the wait of the drill's lines on the channel it sees; the
    // real channel's outbox holds them.
    if (auto const wait = drillChannel_.drillWait())
        channel_.limitDrillWait(*wait);
    // The configured delay belongs to the default drill; a drill chosen by command keeps the delay
    // its window starts with.
    if (drill_ != defaultDrill_ || defaultDelay_.empty())
        return;
    for (shell::DelayControl const& delay : drill_->controls.delays)
        if (sameText(delay.caption, defaultDelay_))
            if (auto* const option = controlNamed<shell::OptionButton>(*window_, delay.name))
                option->click();
}

// Does nothing when no drill is open, so callers need not check. The bridge goes first because it
// was built on a reference to the window.
void ChannelHost::closeDrill()
{
    bridge_.reset();
    // Closed first, so that its timers stop as the drill's own Exit stops them.
    if (window_)
        window_->close();
    window_.reset();
}

// No word asks for the member's own best at the current drill, one word names a drill or a
// nickname, and two are a nickname and then a drill. A single word that fits both is taken as the
// drill.
void ChannelHost::best(std::string const& nick, std::string const& argument)
{
    std::vector<std::string> const words = wordsOf(argument);
    std::string who = nick;
    shell::DrillDescription const* drill = drill_;
    // One word is a drill when it names one, else a nickname.
    if (words.size() == 2 || (words.size() == 1 && !drillNamed(words[0])))
        who = words[0];
    if (words.size() == 2 || (words.size() == 1 && drillNamed(words[0]))) {
        drill = drillNamed(words.back());
        if (!drill) {
            reply("No such drill; !drills lists them.");
            return;
        }
    }
    Place place{recording_.network, channel_.name()};
    // The query captures copies, not references to locals, because it may run after this method
    // has returned.
    readRecord([place, drill, who](record::Store const& store) { return bestText(store, place, *drill, who); });
}

void ChannelHost::stats(std::string const& nick, std::string const& argument)
{
    std::string const who = argument.empty() ? nick : argument;
    Place place{recording_.network, channel_.name()};
    shell::DrillDescription const* const drill = drill_;
    readRecord([place, drill, who](record::Store const& store) { return statsText(store, place, *drill, who); });
}

void ChannelHost::top(std::string const& argument)
{
    shell::DrillDescription const* const drill = argument.empty() ? drill_ : drillNamed(argument);
    if (!drill) {
        reply("No such drill; !drills lists them.");
        return;
    }
    Place place{recording_.network, channel_.name()};
    readRecord([place, drill](record::Store const& store) { return topText(store, place, *drill); });
}

void ChannelHost::readRecord(RecordReader::Query query)
{
    if (!recording_.reader) {
        reply("No record is kept here.");
        return;
    }
    // The answer may come after the host is gone. The weak pointer is the callback's own copy, so
    // it can be tested before `this` is touched.
    recording_.reader->read(std::move(query), [this, alive = std::weak_ptr<int>(alive_)](std::string const& text) {
        if (!alive.expired())
            reply(text);
    });
}

void ChannelHost::PlacedRecorder::begin(std::string_view program)
{
    if (host_.recording_.recorder)
        session_ = host_.recording_.recorder->beginSession(std::string(program));
}

// Stamps the attempt with this host's network and channel, replacing what the window put there.
// The channel's own recorder comes first, then the application's; with neither, the attempt is
// dropped.
void ChannelHost::PlacedRecorder::record(shell::Attempt attempt)
{
    attempt.network = host_.recording_.network;
    attempt.channel = host_.channel_.name();
    if (host_.recording_.recorder)
        host_.recording_.recorder->record(std::move(attempt), session_);
    else if (shell::Recorder* const recorder = host_.application_.recorder())
        recorder->record(std::move(attempt));
}

// Reads the choice from the window's options rather than from a stored value, so a delay changed
// in any way is reported as it is.
shell::DelayControl const* ChannelHost::currentDelay() const
{
    if (!window_)
        return nullptr;
    for (shell::DelayControl const& delay : drill_->controls.delays)
        if (auto* const option = controlNamed<shell::OptionButton>(*window_, delay.name); option && option->value())
            return &delay;
    return nullptr;
}

bool ChannelHost::isTrainee(std::string const& nick) const
{
    // An empty trainee_ means nobody trains, and is ruled out before the nicknames are compared.
    return !trainee_.empty() && channel_.sameNick(trainee_, nick);
}

} // namespace host
