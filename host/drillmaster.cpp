/*
 * Hosts one channel's drill: it reads commands out of the channel's lines, gives the turn to one
 * trainee at a time with a queue behind, and works the drill's window by clicking its controls.
 * Lines that are no command go on to playChannel_, through which the chat bridge links the window
 * to the channel. Attempts leave by PlacedRecorder, which adds the network, the channel and the
 * account; questions about the record go to a reader and are answered later on the event loop.
 * While someone trains a window is open, and while nobody trains the queue is empty; the turn
 * methods keep both rules.
 */
#include "drillmaster.h"

#include "advice.h"
#include "buttons.h"
#include "window.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {

// Gives null for an empty name, which is how a description says that its drill lacks the control,
// for a name not found, and for a control of another type. The window keeps ownership, so the
// pointer must not outlive it.
template <class C> C* controlNamed(shell::Window& window, std::string_view name)
{
    if (name.empty())
        return nullptr;
    for (shell::Control* control : window.controls())
        if (control->name() == name)
            return dynamic_cast<C*>(control);
    return nullptr;
}

// Folds only A to Z, whatever the locale, so "AUTO" equals "auto" while letters beyond ASCII must
// match exactly.
bool sameText(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// What a command given privately may do: tell, and change nothing in a channel.
bool tellsOnly(Verb verb)
{
    // Verbs are listed without a default, so that a compiler can warn when a new one is not placed
    // here. The verbs that tell are also the ones open to members who may not command, and
    // answerPrivately() spells them out in its refusal.
    switch (verb) {
    case Verb::Help:
    case Verb::Drills:
    case Verb::Status:
    case Verb::Best:
    case Verb::Stats:
    case Verb::Top:
    case Verb::Coach:
        return true;
    case Verb::Drill:
    case Verb::Train:
    case Verb::Done:
    case Verb::Start:
    case Verb::Stop:
    case Verb::Reset:
    case Verb::Delay:
    case Verb::Time:
        break;
    }
    return false;
}

constexpr char kNotForYou[] = "I answer privately only for a channel I host that you are in.";
// The numbers are only words here; the limiter decides, so the two must be changed together.
constexpr char kSlowDown[] =
    "Slow down, please: I answer five commands at once, then one every 2 seconds, and leave the rest unanswered.";

// Splits at runs of spaces and tabs: " !best  alice " gives "!best" and "alice". No word is ever
// empty, which lets callers look at a word's first character unchecked.
std::vector<std::string> wordsOf(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        // After the last word the search gives npos, which the minimum turns into the end of the
        // text.
        std::size_t const end = std::min(text.find_first_of(" \t", at), text.size());
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

} // namespace

// Takes over the channel's callbacks, and passes on to playChannel_ what the drill should hear.
// The list of drills must not be empty, as its first is the drill until configure() chooses. The
// channel is held by reference and must outlive this object.
Drillmaster::Drillmaster(
    shell::Application& application, chat::Channel& channel, shell::DrillList drills, Recording recording)
    : application_(application), channel_(channel), allDrills_(drills), drills_(drills), defaultDrill_(drills.front()),
      drill_(drills.front()), playChannel_(channel), recording_(std::move(recording)), recorder_(*this),
      silence_(application.scheduler()), letGo_(application.scheduler()),
      ownLimiter_(
          application.clock(), [&channel](std::string_view a, std::string_view b) { return channel.sameNick(a, b); })
{
    // The turn passes after kSilentTurn without a line from the trainee; received() starts the
    // time anew with each of their lines.
    silence_.onFire = [this] {
        if (!trainee_.nick.empty())
            passTurn(trainee_.nick + " was silent for " + std::to_string(std::chrono::minutes(kSilentTurn).count()) +
                " minutes");
    };
    // Closes the window that passTurn() left standing, unless somebody has taken the turn
    // meanwhile.
    letGo_.onFire = [this] {
        if (trainee_.nick.empty())
            closeDrill();
    };
    channel_.onLeft = [this](std::string const& nick) { left(nick); };
    channel_.onMessage = [this](chat::ChannelMessage const& message) { received(message); };
    channel_.onStatusChanged = [this] {
        if (playChannel_.onStatusChanged)
            playChannel_.onStatusChanged();
        if (onStatusChanged)
            onStatusChanged();
    };
    channel_.onRenamed = [this](std::string const& from, std::string const& to) {
        // The limiter follows the rename too, so a new nickname does not start with a fresh
        // allowance. The trainee and the queue are renamed before playChannel_ hears of it, so
        // what it sets off finds the new name.
        limiter_->renamed(from, to);
        if (isTrainee(from))
            trainee_.nick = to;
        for (Person& queued : queue_)
            if (channel_.sameNick(from, queued.nick))
                queued.nick = to;
        if (playChannel_.onRenamed)
            playChannel_.onRenamed(from, to);
    };
}

Drillmaster::~Drillmaster()
{
    // The drill closes while the channel still has its callbacks; then they are cleared, because
    // they hold this object and the channel lives on.
    closeDrill();
    channel_.onMessage = nullptr;
    channel_.onStatusChanged = nullptr;
    channel_.onRenamed = nullptr;
    channel_.onLeft = nullptr;
}

// Applies a channel's settings at the start and on a reload. The allowed drills keep the order of
// the full list, not of the file, and the default is the first allowed one unless the file names
// another that is allowed.
void Drillmaster::configure(ChannelConfig const& config)
{
    shell::DrillDescription const* const previousDefault = defaultDrill_;
    prefix_ = config.prefix;
    who_ = config.who;
    allowed_.clear();
    for (shell::DrillDescription const* drill : allDrills_)
        if (config.drills.empty() ||
            std::find(config.drills.begin(), config.drills.end(), drill->program) != config.drills.end())
            allowed_.push_back(drill);
    // If none of the names matched, every drill is allowed, so that drills_.front() exists.
    if (allowed_.empty())
        allowed_.assign(allDrills_.begin(), allDrills_.end());
    drills_ = allowed_;
    defaultDrill_ = drills_.front();
    for (shell::DrillDescription const* drill : drills_)
        if (drill->program == config.defaultDrill)
            defaultDrill_ = drill;
    defaultDelay_ = config.defaultDelay;
    bool const allowed = std::find(drills_.begin(), drills_.end(), drill_) != drills_.end();
    // A captain's choice stands through a reload that leaves the default as it was.
    if (allowed && (window_ || defaultDrill_ == previousDefault))
        return;
    drill_ = defaultDrill_;
    // A window that waits for its next trainee is closed and not reopened; beginTurn() opens the
    // new drill when someone comes.
    if (window_) {
        closeDrill();
        if (!trainee_.nick.empty()) {
            reply("The drill is " + std::string(drill_->program) + " now.");
            openDrill();
        }
    }
}

// Sorts a line in a fixed order: play or command, then the limit, then faults in the command, then
// the right to command. The limit stands before the faults, so mistyped commands count as well.
void Drillmaster::received(chat::ChannelMessage const& message)
{
    // Any line of the trainee's, a move or a command, keeps the turn theirs.
    if (isTrainee(message.nick))
        silence_.setIn(kSilentTurn);
    // An action is never read as a command; it goes to the drill like any other line of play.
    std::optional<Reading> const reading = message.action ? std::nullopt : readCommand(message.text, prefix_);
    if (!reading) {
        if (playChannel_.onMessage)
            playChannel_.onMessage(message);
        return;
    }
    // The warning goes to the one who was too fast, not to the channel.
    if (!withinLimit(message, [this, nick = message.nick](std::string const& text) { channel_.tell(nick, text); }))
        return;
    if (!reading->command) {
        reply(reading->error);
        return;
    }
    // What only tells is for everyone.
    if (!tellsOnly(reading->command->verb) && !mayCommand(message)) {
        reply(refusal(message.nick));
        return;
    }
    // A missing account becomes an empty one, which Person takes as none.
    run({message.nick, message.account.value_or(std::string())}, *reading->command, toChannel());
}

// Answers a private message on behalf of one of the `hosts`. The channel is the one named in the
// message or the first host's; the asker must be a member there, and only verbs that tell are run.
void Drillmaster::answerPrivately(
    std::span<Drillmaster* const> hosts, chat::ChannelMessage const& message, Answer const& answer)
{
    if (hosts.empty() || message.action)
        return;
    // The channel a word of the command names, taken out of it; the first otherwise.
    std::vector<std::string> words = wordsOf(message.text);
    Drillmaster* host = hosts.front();
    bool named = false;
    // The search begins after the command word. "stats #team alice" finds the host of #team and
    // leaves "stats" and "alice" to be read; only the first channel named is taken out.
    for (std::size_t at = 1; at < words.size() && !named; ++at) {
        if (std::string_view("#&+").find(words[at].front()) == std::string_view::npos)
            continue;
        named = true;
        // Channel names are compared by the server's own rule for nicknames, so "#Team" finds
        // "#team".
        auto const found = std::find_if(hosts.begin(), hosts.end(),
            [&](Drillmaster const* each) { return each->channel_.sameNick(each->channel_.name(), words[at]); });
        host = found == hosts.end() ? nullptr : *found;
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // A channel not hosted here has no limiter, so the first host's counts the message; asking for
    // unknown channels is limited like the rest.
    Drillmaster& limiter = host ? *host : *hosts.front();
    if (words.empty() || !limiter.withinLimit(message, answer))
        return;
    // Without a way to ask about membership the answer is a refusal, the same text as for a
    // channel not hosted, so it does not tell the two apart.
    if (!host || !host->isMember || !host->isMember(message.nick)) {
        answer(kNotForYou);
        return;
    }
    // Privately the prefix may be left out, and any mark stands for it.
    std::string line(1, host->prefix_);
    // Builds the line as it would be said in the channel. With the prefix '.', "stats", "!stats"
    // and ".stats" all become ".stats": a first character that is no letter or digit is dropped
    // and the prefix put in its place.
    bool const marked = !std::isalnum(static_cast<unsigned char>(words.front().front()));
    line += words.front().substr(marked ? 1 : 0);
    for (std::size_t at = 1; at < words.size(); ++at)
        line += " " + words[at];
    Answer const privately = [host, answer](std::string const& text) { answer(host->prefixed(text)); };
    std::optional<Reading> const reading = readCommand(line, host->prefix_);
    if (!reading || !reading->command) {
        privately(reading ? reading->error : "No such command; !help lists them.");
        return;
    }
    Command const& command = *reading->command;
    if (!tellsOnly(command.verb)) {
        std::span<VerbText const> const all = verbs();
        // The entry found is used directly, so each verb that readCommand() can give must have its
        // entry in verbs().
        VerbText const* const verb =
            &*std::find_if(all.begin(), all.end(), [&](VerbText const& each) { return each.verb == command.verb; });
        privately("!" + std::string(verb->word) + " is said in " + host->channel_.name() +
            " itself; privately I answer !help, !drills, !status, !best, !stats, !top and !coach.");
        return;
    }
    host->run({message.nick, message.account.value_or(std::string())}, command, privately, true);
}

bool Drillmaster::mayCommand(chat::ChannelMessage const& message) const
{
    std::string const& nick = message.nick;
    // With no rankOf set everyone counts as a plain member, so the Voiced and Operators settings
    // then refuse all.
    irc::MemberRank const rank = rankOf ? rankOf(nick) : irc::MemberRank::Member;
    switch (who_.kind) {
    case Who::Kind::Anyone:
        return true;
    case Who::Kind::Voiced:
        return rank != irc::MemberRank::Member;
    case Who::Kind::Operators:
        return rank == irc::MemberRank::Operator;
    case Who::Kind::Named:
        // Where the server tells accounts the names are accounts, and a member logged
        // in to none is not named whatever their nickname; elsewhere they are nicknames.
        return std::any_of(who_.names.begin(), who_.names.end(), [&](std::string const& name) {
            return message.account ? !message.account->empty() && channel_.sameNick(name, *message.account)
                                   : channel_.sameNick(name, nick);
        });
    }
    return false;
}

std::string Drillmaster::refusal(std::string const& nick) const
{
    switch (who_.kind) {
    case Who::Kind::Voiced:
        return nick + ", only voiced members and operators command the drill here.";
    case Who::Kind::Operators:
        return nick + ", only the channel's operators command the drill here.";
    // Anyone is listed only to complete the switch, as mayCommand() never turns such a channel's
    // members away.
    case Who::Kind::Anyone:
    case Who::Kind::Named:
        break;
    }
    return nick + ", only those the host names command the drill here.";
}

// Asks the limiter once per command, and that asking counts, so call it a single time for each
// message. SlowDown is told through `tell`; Ignore leaves the command without a word.
bool Drillmaster::withinLimit(chat::ChannelMessage const& message, Answer const& tell)
{
    switch (limiter_->admit(message)) {
    case CommandLimiter::Verdict::Answer:
        return true;
    case CommandLimiter::Verdict::SlowDown:
        tell(kSlowDown);
        break;
    case CommandLimiter::Verdict::Ignore:
        break;
    }
    return false;
}

// Texts here are written with '!' and turned to the channel's prefix on the way out. With '.',
// "Nobody trains; !train first." becomes "Nobody trains; .train first.", while a '!' that ends a
// word, or stands before anything but a lower-case letter, stays.
std::string Drillmaster::prefixed(std::string const& text) const
{
    std::string named = text;
    // Written as at + 1 < size so that an empty text does not wrap round below zero.
    if (prefix_ != '!')
        for (std::size_t at = 0; at + 1 < named.size(); ++at)
            if (named[at] == '!' && named[at + 1] >= 'a' && named[at + 1] <= 'z' && (at == 0 || named[at - 1] == ' '))
                named[at] = prefix_;
    return named;
}

void Drillmaster::reply(std::string const& text)
{
    channel_.say(prefixed(text), chat::Priority::Chat);
}

Drillmaster::Answer Drillmaster::toChannel()
{
    return [this](std::string const& text) { reply(text); };
}

// Verbs that only tell speak through `answer`, which may lead to a private message; the others use
// reply() and so speak in the channel. That fits because answerPrivately() lets only the former
// through.
void Drillmaster::run(Person const& asker, Command const& command, Answer const& answer, bool privately)
{
    switch (command.verb) {
    case Verb::Help:
        help(command.argument, answer);
        break;
    case Verb::Drills:
        listDrills(answer);
        break;
    case Verb::Drill:
        chooseDrill(command.argument);
        break;
    case Verb::Status:
        status(answer);
        break;
    case Verb::Train:
        train(asker);
        break;
    case Verb::Done:
        done(asker.nick);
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
        // Anything but "on" means off at this point.
        time(command.argument == "on");
        break;
    case Verb::Best:
        best(asker, command.argument, answer);
        break;
    case Verb::Stats:
        stats(asker, command.argument, answer);
        break;
    case Verb::Top:
        top(command.argument, answer);
        break;
    case Verb::Coach:
        coach(asker, command.argument, answer, privately);
        break;
    }
}

void Drillmaster::help(std::string const& about, Answer const& answer)
{
    if (about.empty()) {
        std::string text = "Commands:";
        for (VerbText const& verb : verbs())
            text += " !" + std::string(verb.word);
        answer(text + "; !help COMMAND tells more.");
        return;
    }
    std::string_view name = about;
    // Lets "!help !best" work as "!help best" does.
    if (name.starts_with('!'))
        name.remove_prefix(1);
    VerbText const* const verb = verbNamed(name);
    answer(verb ? std::string(verb->usage) : "No such command; !help lists them.");
}

void Drillmaster::listDrills(Answer const& answer)
{
    std::string text = "Drills:";
    for (shell::DrillDescription const* drill : drills_)
        text += " " + std::string(drill->program) + " (" + std::string(drill->position) + ")";
    answer(text);
}

// Matches a program or a position without regard to case, among the allowed drills only. The loop
// runs to its end, so if a name fits two drills the later one is chosen; null means none.
shell::DrillDescription const* Drillmaster::drillNamed(std::string_view name) const
{
    shell::DrillDescription const* chosen = nullptr;
    for (shell::DrillDescription const* drill : drills_)
        if (sameText(drill->program, name) || sameText(drill->position, name))
            chosen = drill;
    return chosen;
}

void Drillmaster::chooseDrill(std::string const& name)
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
    drill_ = chosen;
    reply("The drill is " + std::string(drill_->program) + " now.");
    // A trainee goes on in the new drill at once. With nobody training, a waiting window is just
    // closed, and the next turn opens the drill chosen here.
    if (window_) {
        closeDrill();
        if (!trainee_.nick.empty())
            openDrill();
    }
}

// Gives one line such as "Drill: X at CAPTION (auto); trainee: alice; queue: bob, carol." The
// delay is left out while no window is open.
void Drillmaster::status(Answer const& answer)
{
    std::string text = "Drill: " + std::string(drill_->program);
    if (shell::DelayControl const* delay = currentDelay())
        text += " at " + std::string(delay->caption) + (autoDelay() ? " (auto)" : "");
    text += "; trainee: " + (trainee_.nick.empty() ? std::string("nobody") : trainee_.nick);
    for (std::size_t at = 0; at < queue_.size(); ++at)
        text += (at == 0 ? "; queue: " : ", ") + queue_[at].nick;
    if (!recording_.hostName.empty())
        text += "; served by " + recording_.hostName;
    answer(text + ".");
}

void Drillmaster::train(Person const& asker)
{
    std::string const& nick = asker.nick;
    if (isTrainee(nick)) {
        reply(nick + ", you are training already.");
        return;
    }
    if (!trainee_.nick.empty()) {
        if (std::any_of(queue_.begin(), queue_.end(),
                [&](Person const& queued) { return channel_.sameNick(queued.nick, nick); })) {
            reply(nick + ", you are in the queue already.");
            return;
        }
        // The limit concerns those waiting; the trainee does not count towards it.
        if (queue_.size() >= kLongestQueue) {
            reply("The queue is full.");
            return;
        }
        queue_.push_back(asker);
        // The number is taken after adding, so the first to wait is number 1 and trains next.
        reply(nick + ", you are number " + std::to_string(queue_.size()) + " in the queue.");
        return;
    }
    // Nobody can be overtaken here: names join the queue only while someone trains, and passTurn()
    // empties the seat only when the queue is empty.
    trainee_ = asker;
    reply(nick + " trains at " + std::string(drill_->program) + " now.");
    beginTurn();
}

// Serves those waiting too: for them it gives up the place in the queue and leaves the turn alone.
void Drillmaster::done(std::string const& nick)
{
    if (!isTrainee(nick)) {
        auto const queued = std::find_if(
            queue_.begin(), queue_.end(), [&](Person const& other) { return channel_.sameNick(other.nick, nick); });
        if (queued == queue_.end()) {
            reply(nick + ", you are not training.");
            return;
        }
        queue_.erase(queued);
        reply(nick + " has left the queue.");
        return;
    }
    passTurn(nick + " is done");
}

// Every end of a turn comes through here: !done, leaving and silence. `why` opens the
// announcement, as in "alice is done; bob trains now."
void Drillmaster::passTurn(std::string const& why)
{
    if (queue_.empty()) {
        trainee_ = {};
        silence_.cancel();
        reply(why + "; nobody trains now.");
        // The drill waits for the next trainee as it stands, its own play stopped.
        stopPlay();
        // The window stays open for kLetGo, so a trainee who comes soon finds the drill without it
        // being built again; after that letGo_ closes it.
        letGo_.setIn(kLetGo);
        return;
    }
    trainee_ = queue_.front();
    queue_.pop_front();
    reply(why + "; " + trainee_.nick + " trains now.");
    beginTurn();
}

void Drillmaster::beginTurn()
{
    // Otherwise the timer set while nobody trained would still be running beside the new turn.
    letGo_.cancel();
    silence_.setIn(kSilentTurn);
    if (!window_) {
        // openDrill() sets the nickname and begins the session itself, so each path begins exactly
        // one.
        openDrill();
        return;
    }
    // Each turn is a session of its own in the record.
    window_->setNickname(trainee_.nick);
    recorder_.begin(drill_->program);
    // An auto delay follows each trainee from their own record.
    window_->restartPace();
}

void Drillmaster::left(std::string const& nick)
{
    if (isTrainee(nick)) {
        passTurn(nick + " has left");
        return;
    }
    // Someone waiting leaves the queue without a word in the channel; those behind move up.
    std::erase_if(queue_, [&](Person const& queued) { return channel_.sameNick(queued.nick, nick); });
}

void Drillmaster::stopPlay()
{
    if (!window_ || drill_->controls.startStop.empty())
        return;
    auto* const button = controlNamed<shell::Button>(*window_, drill_->controls.startStop);
    // The button's caption names what a click would do, so it reads as the stop caption only
    // during play. Clicking without this check would start a drill that stands still.
    if (button && button->caption() == drill_->controls.stopCaption)
        button->click();
}

// One button does both, and its caption tells the state. If !start finds the stop caption, the
// drill runs already and the click is left out.
void Drillmaster::startStop(bool start)
{
    shell::ControlsDescription const& controls = drill_->controls;
    if (controls.startStop.empty()) {
        reply(std::string(drill_->program) + " has no start or stop: its scripted player answers your lines.");
        return;
    }
    if (trainee_.nick.empty()) {
        reply("Nobody trains; !train first.");
        return;
    }
    // The window can be used unchecked once there is a trainee: beginTurn() opens one, and
    // chooseDrill() and configure() open another after closing it during a turn. reset(), delay()
    // and time() rely on the same rule.
    auto* const button = controlNamed<shell::Button>(*window_, controls.startStop);
    std::string_view const wanted = start ? controls.startCaption : controls.stopCaption;
    if (!button || button->caption() != wanted) {
        reply(start ? "It runs already." : "It is stopped already.");
        return;
    }
    button->click();
}

void Drillmaster::reset()
{
    if (drill_->controls.reset.empty()) {
        reply(std::string(drill_->program) + " has no reset.");
        return;
    }
    if (trainee_.nick.empty()) {
        reply("Nobody trains; !train first.");
        return;
    }
    if (auto* const button = controlNamed<shell::Button>(*window_, drill_->controls.reset))
        button->click();
}

// Sets the pace to auto or to one of the drill's options. The trainee is checked first, because
// the controls are in the window.
void Drillmaster::delay(std::string const& wanted)
{
    if (trainee_.nick.empty()) {
        reply("Nobody trains; !train first.");
        return;
    }
    if (drill_->controls.delays.empty()) {
        reply(std::string(drill_->program) + " has no delay.");
        return;
    }
    if (sameText(wanted, "auto")) {
        auto* const box = controlNamed<shell::CheckBox>(*window_, drill_->controls.autoPace);
        if (!box) {
            reply(std::string(drill_->program) + " has no auto delay.");
            return;
        }
        if (box->checked()) {
            reply("The delay is auto already, now " + std::string(delay()) + ".");
            return;
        }
        // The pace comes from the record, at once or once it is read.
        autoToTell_ = true;
        // The click may call readPace(), and its answer may come within the click or long after.
        // The flag holds the announcement back during the click. Afterwards it is made here if no
        // reading is open, or else by the reading's answer, so it is made once and with the pace
        // in force.
        choosingAuto_ = true;
        box->click();
        choosingAuto_ = false;
        if (paceReadings_ == 0)
            tellAutoDelay();
        return;
    }
    for (shell::DelayControl const& delay : drill_->controls.delays) {
        std::string_view const caption = delay.caption;
        // The whole caption fits, or its first word: a caption "5 seconds" is found by "5 seconds"
        // and by "5". A caption without a space is compared whole both times.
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

void Drillmaster::time(bool on)
{
    if (trainee_.nick.empty()) {
        reply("Nobody trains; !train first.");
        return;
    }
    auto* const box = controlNamed<shell::CheckBox>(*window_, drill_->controls.timeOption);
    if (!box) {
        reply(std::string(drill_->program) + " has no time stamps.");
        return;
    }
    // A click turns the box over, so it is made only when the state differs from the one asked
    // for; asking for the present state changes nothing and says nothing.
    if ((box->value() == 1) != on)
        box->click();
}

// Builds the window for the current trainee. The nickname, session, recorder and pace are set
// before show(), and the bridge comes last, as it joins a finished window to playChannel_.
void Drillmaster::openDrill()
{
    window_ = drill_->makeWindow(application_);
    window_->setNickname(trainee_.nick);
    recorder_.begin(drill_->program);
    window_->setRecorder(&recorder_);
    pace_ = std::make_unique<coach::AutoPace>(*drill_,
        [this](std::string const& trainee, coach::AutoPace::Done done) { readPace(trainee, std::move(done)); });
    window_->setPace(pace_.get());
    window_->show();
    bridge_ = std::make_unique<chat::DrillBridge>(
        *window_, playChannel_, std::string(drill_->scriptedPlayer), chat::ScriptedLines::AsTranscript);
    // The bridge limits the wait of the drill's lines on the channel it sees; the
    // real channel's outbox holds them.
    if (auto const wait = playChannel_.drillWait())
        channel_.limitDrillWait(*wait);
    // The configured delay belongs to the default drill; another drill chosen by !drill keeps the
    // delay its window starts with.
    if (drill_ != defaultDrill_ || defaultDelay_.empty())
        return;
    // Here the whole caption must fit, though not its case; the short form that !delay takes finds
    // nothing, and the drill's own delay then stays.
    for (shell::DelayControl const& delay : drill_->controls.delays)
        if (sameText(delay.caption, defaultDelay_))
            if (auto* const option = controlNamed<shell::OptionButton>(*window_, delay.name))
                option->click();
}

// Takes the parts down in reverse: the bridge first, as it refers to the window, and the pace only
// after the window has let go of it. With no window open it just stops the timer and drops a
// pending announcement.
void Drillmaster::closeDrill()
{
    letGo_.cancel();
    bridge_.reset();
    // Closed first, so that its timers stop as the drill's own Exit stops them.
    if (window_) {
        window_->close();
        window_->setPace(nullptr);
    }
    window_.reset();
    pace_.reset();
    autoToTell_ = false;
}

// Works out whom and which drill a question concerns. No words mean the asker and the current
// drill, "alice" means alice at the current drill, a drill's name means the asker at that drill,
// and "alice DRILL" gives both. When there is no such drill it has answered already, so a caller
// that gets nothing just returns.
std::optional<Drillmaster::Subject> Drillmaster::subjectOf(
    Person const& asker, std::string const& argument, Answer const& answer) const
{
    std::vector<std::string> const words = wordsOf(argument);
    Subject subject{.who = asker.recorded(), .drill = drill_};
    // One word is a drill when it names one, else a nickname.
    if (words.size() == 2 || (words.size() == 1 && !drillNamed(words[0])))
        subject.who = recordedName(words[0]);
    if (words.size() == 2 || (words.size() == 1 && drillNamed(words[0]))) {
        subject.drill = drillNamed(words.back());
        if (!subject.drill) {
            answer("No such drill; !drills lists them.");
            return std::nullopt;
        }
    }
    return subject;
}

void Drillmaster::best(Person const& asker, std::string const& argument, Answer const& answer)
{
    std::optional<Subject> const subject = subjectOf(asker, argument, answer);
    if (!subject)
        return;
    std::string const who = subject->who;
    shell::DrillDescription const* const drill = subject->drill;
    Place place{recording_.network, channel_.name()};
    // The query takes copies and not this object, because it runs on the reader's side, later,
    // when the drill may have changed.
    readRecord(
        [place, drill, who](record::Backend const& store) { return bestText(store, place, *drill, who); }, answer);
}

void Drillmaster::stats(Person const& asker, std::string const& argument, Answer const& answer)
{
    // Unlike !best, the argument is taken as a nickname even if a drill has that name, and the
    // drill is always the current one.
    std::string const who = argument.empty() ? asker.recorded() : recordedName(argument);
    Place place{recording_.network, channel_.name()};
    shell::DrillDescription const* const drill = drill_;
    readRecord(
        [place, drill, who](record::Backend const& store) { return statsText(store, place, *drill, who); }, answer);
}

void Drillmaster::top(std::string const& argument, Answer const& answer)
{
    shell::DrillDescription const* const drill = argument.empty() ? drill_ : drillNamed(argument);
    if (!drill) {
        answer("No such drill; !drills lists them.");
        return;
    }
    Place place{recording_.network, channel_.name()};
    readRecord([place, drill](record::Backend const& store) { return topText(store, place, *drill); }, answer);
}

void Drillmaster::coach(Person const& asker, std::string const& argument, Answer const& answer, bool privately)
{
    std::optional<Subject> const subject = subjectOf(asker, argument, answer);
    if (!subject)
        return;
    std::string const who = subject->who;
    shell::DrillDescription const* const drill = subject->drill;
    Place place{recording_.network, channel_.name()};
    // A trainee's advice is theirs alone: of anyone else, and in the channel, only
    // what !best tells of them.
    if (!channel_.sameNick(who, asker.recorded())) {
        readRecord(
            [place, drill, who](record::Backend const& store) {
                return bestText(store, place, *drill, who) + " The rest of " + who + "'s advice is theirs alone.";
            },
            answer);
        return;
    }
    Answer tell = answer;
    if (!privately) {
        reply(asker.nick + ", your advice is yours alone: I tell it to you privately.");
        // An answer given privately has been through prefixed() already, in answerPrivately();
        // this one goes straight to the channel's tell, so it is done here.
        tell = [this, nick = asker.nick](std::string const& text) { channel_.tell(nick, prefixed(text)); };
    }
    readRecord([place, drill, who](record::Backend const& store) { return coachText(store, place, *drill, who); },
        [tell](std::string const& text) {
            // One line for the weakest spots and one for the pace.
            for (std::size_t at = 0; at <= text.size();) {
                std::size_t const end = std::min(text.find('\n', at), text.size());
                tell(text.substr(at, end - at));
                at = end + 1;
            }
        });
}

void Drillmaster::tellAutoDelay()
{
    // Speaks only if !delay auto is waiting for its announcement and the window does follow the
    // pace; otherwise the wait goes on until closeDrill() drops it.
    if (!autoToTell_ || !autoDelay())
        return;
    autoToTell_ = false;
    reply("Delay: auto, " + std::string(delay()) + ": " + trainee_.nick + "'s pace, one option after every " +
        coach::attemptsText(*drill_, coach::kAttemptsPerStep) + ".");
}

// Fetches a trainee's attempts for AutoPace and hands them to `done`. With no reader it gives an
// empty list at once, so `done` may run before this returns.
void Drillmaster::readPace(std::string const& trainee, coach::AutoPace::Done done)
{
    if (!recording_.reader) {
        done({});
        return;
    }
    // For the trainee the account comes from the command that took the turn; for anyone else it is
    // looked up.
    std::string const who = isTrainee(trainee) ? trainee_.recorded() : recordedName(trainee);
    Place place{recording_.network, channel_.name()};
    shell::DrillDescription const* const drill = drill_;
    // The attempts go from the reader's thread to the event loop with the answer.
    auto const attempts = std::make_shared<std::vector<shell::Attempt>>();
    ++paceReadings_;
    readRecord(
        [place, drill, who, attempts](record::Backend const& store) {
            *attempts = coachedAttempts(store, place, *drill, who);
            return std::string();
        },
        [this, attempts, done = std::move(done)](std::string const&) {
            // The attempts are handed over before the announcement, so that tellAutoDelay() names
            // the delay they led to.
            done(std::move(*attempts));
            --paceReadings_;
            if (!choosingAuto_)
                tellAutoDelay();
        });
}

// The name to look for in the record: the account when the server tells one, else the nickname. It
// must agree with what PlacedRecorder::record() writes, or a member's attempts would not be found.
std::string Drillmaster::recordedName(std::string const& nick) const
{
    std::optional<std::string> const account = accountOf ? accountOf(nick) : std::nullopt;
    return account && !account->empty() ? *account : nick;
}

void Drillmaster::readRecord(RecordReader::Query query, Answer const& answer)
{
    if (!recording_.reader) {
        answer("No record is kept here.");
        return;
    }
    // The weak pointer expires with this object, and an answer that comes later is dropped. The
    // answers hold plain pointers to the Drillmaster, so whatever is to be told from a reading
    // must pass through here.
    recording_.reader->read(std::move(query), [answer, alive = std::weak_ptr<int>(alive_)](std::string const& text) {
        if (!alive.expired())
            answer(text);
    });
}

// Keeps the session's number for the attempts that follow. Without a recorder of the channel's own
// there is no session to begin.
void Drillmaster::PlacedRecorder::begin(std::string_view program)
{
    if (host_.recording_.recorder)
        session_ = host_.recording_.recorder->beginSession(std::string(program));
}

void Drillmaster::PlacedRecorder::record(shell::Attempt attempt)
{
    // The trainee under their account where the server told it: a nickname can be
    // anyone's tomorrow.
    if (!host_.trainee_.account.empty() && host_.channel_.sameNick(attempt.nickname, host_.trainee_.nick))
        attempt.nickname = host_.trainee_.account;
    attempt.network = host_.recording_.network;
    attempt.channel = host_.channel_.name();
    // Told before the attempt is moved into a recorder, and told even when no recorder is there to
    // keep it.
    if (host_.recording_.onAttempt)
        host_.recording_.onAttempt(attempt);
    if (host_.recording_.recorder)
        host_.recording_.recorder->record(std::move(attempt), session_);
    else if (shell::Recorder* const recorder = host_.application_.recorder())
        recorder->record(std::move(attempt));
}

// Follows the choice that record() makes, the channel's recorder before the application's; change
// the two together.
bool Drillmaster::PlacedRecorder::keeps() const
{
    if (host_.recording_.recorder)
        return true;
    shell::Recorder const* const recorder = host_.application_.recorder();
    return recorder && recorder->keeps();
}

// The caption of the delay in force, or an empty text when no window is open or no option is
// chosen.
std::string_view Drillmaster::delay() const
{
    shell::DelayControl const* const delay = currentDelay();
    return delay ? delay->caption : std::string_view();
}

bool Drillmaster::autoDelay() const
{
    return window_ && window_->followsPace();
}

std::vector<std::string> Drillmaster::queue() const
{
    std::vector<std::string> nicks;
    for (Person const& queued : queue_)
        nicks.push_back(queued.nick);
    return nicks;
}

// Reads the delay from the option buttons themselves, so it is right also when the pace and not a
// command has changed it.
shell::DelayControl const* Drillmaster::currentDelay() const
{
    if (!window_)
        return nullptr;
    for (shell::DelayControl const& delay : drill_->controls.delays)
        if (auto* const option = controlNamed<shell::OptionButton>(*window_, delay.name); option && option->value())
            return &delay;
    return nullptr;
}

bool Drillmaster::isTrainee(std::string const& nick) const
{
    // An empty nickname stands for nobody, so it is ruled out before the comparison.
    return !trainee_.nick.empty() && channel_.sameNick(trainee_.nick, nick);
}

} // namespace host
