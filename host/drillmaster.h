#pragma once

// The host's side of one channel: the drill chosen there, the trainee and the queue,
// and the commands members give. A line that is a command is answered, at chat
// priority so that no reply holds back a drill's line; every other line goes to the
// drill, judged as in a drill's own channel mode. The drill's window is made when
// someone trains and has no backend; its scripted player's lines are said as the
// transcript shows them, since the bot speaks for every drill it hosts. The turn
// passes on when the trainee is done, leaves or falls silent; the window is let go a
// while after the last trainee, so that a quiet channel holds no drill and no timer.

#include "auto_pace.h"
#include "channel.h"
#include "command.h"
#include "command_limiter.h"
#include "config.h"
#include "drill_bridge.h"
#include "drill_description.h"
#include "membership.h"
#include "practice_window.h"
#include "recorder.h"
#include "standings.h"
#include "timing.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

// Where the channel's attempts go, with its network and the channel's name: into
// a session of their own for each drill the channel holds when `recorder` is
// given, else to the application's recorder; and what reads them back for !best,
// !stats and !top, which say that no record is kept without it. Both outlive the host.
struct Recording {
    std::string network;
    record::ThreadedRecorder* recorder = nullptr;
    RecordReader* reader = nullptr;
    // Told of each attempt as it is recorded, placed, such as for the team page.
    std::function<void(shell::Attempt const&)> onAttempt;
    // The name of this host, which !status says, where hosts share the record and
    // serve its channels in turn; empty for a host of its own record.
    std::string hostName;
};

class Drillmaster final {
public:
    // The queue holds at most this many, so that it cannot be flooded either.
    static constexpr std::size_t kLongestQueue = 20;
    // A trainee who says nothing in the channel this long loses the turn.
    static constexpr std::chrono::minutes kSilentTurn{5};
    // With nobody training, the drill's window is kept this long for the next
    // trainee, with the delay and options the channel chose, and then let go.
    static constexpr std::chrono::minutes kLetGo{3};

    // Where a private answer goes: to the asker alone.
    using Answer = std::function<void(std::string const& text)>;

    // `channel` and `application` must outlive the host; every callback of the
    // channel is the host's from now on.
    Drillmaster(
        shell::Application& application, chat::Channel& channel, shell::DrillList drills, Recording recording = {});
    ~Drillmaster();
    Drillmaster(Drillmaster const&) = delete;
    Drillmaster& operator=(Drillmaster const&) = delete;

    // The channel's prefix, who may command, its drills and their defaults. A drill
    // being played goes on unless it is no longer allowed; with nobody training, the
    // channel's drill becomes the default.
    void configure(ChannelConfig const& config);

    // How a member stands in the channel, for a rule of voiced members or operators;
    // without it everyone is a plain member.
    std::function<irc::MemberRank(std::string const& nick)> rankOf;
    // Whether `nick` is in the channel, for a command given privately; without it
    // nobody is.
    std::function<bool(std::string const& nick)> isMember;
    // The account of a member in the channel, where the server tells it, so that a
    // nickname named in !best or !stats finds what its account recorded.
    std::function<std::optional<std::string>(std::string const& nick)> accountOf;
    // After every change of the channel's status or the bot's nickname, for the log.
    std::function<void()> onStatusChanged;

    // Counts the members' commands in `limiter` rather than the host's own, so that
    // the channels of a connection and its private messages share one bucket for each
    // person. It must outlive the host.
    void limitWith(CommandLimiter& limiter) { limiter_ = &limiter; }

    // Answers a private message to the bot on a connection whose channels' hosts are
    // `hosts`, in the order they were named, through `answer` alone: for the channel
    // the command names (such as "!stats #team"), else the first. Only what tells is
    // answered (!help, !drills, !status, !best, !stats, !top), and only for a channel
    // the asker is in; the prefix may be left out. A private message never makes the
    // bot say anything in a channel.
    static void answerPrivately(
        std::span<Drillmaster* const> hosts, chat::ChannelMessage const& message, Answer const& answer);

    shell::DrillDescription const& drill() const { return *drill_; }
    std::string const& trainee() const { return trainee_.nick; }
    // The caption of the delay in force while the drill's window is open, else empty.
    std::string_view delay() const;
    // Whether the delay follows the trainee's pace ("!delay auto").
    bool autoDelay() const;
    // The nicknames waiting for their turn, the next first.
    std::vector<std::string> queue() const;
    std::size_t queueLength() const { return queue_.size(); }
    // The drill's window while someone trains, and for `kLetGo` after.
    shell::PracticeWindow* window() const { return window_.get(); }

private:
    // What the bridge sees of the channel: the real one, but its lines only those
    // that are no command, and its callbacks its own, so that the drill can be let
    // go from inside a command.
    class PlayChannel final : public chat::Channel {
    public:
        explicit PlayChannel(chat::Channel& channel) : channel_(channel) {}
        std::string const& name() const override { return channel_.name(); }
        chat::ChannelStatus const& status() const override { return channel_.status(); }
        std::string description() const override { return channel_.description(); }
        std::string const& nick() const override { return channel_.nick(); }
        bool sameNick(std::string_view a, std::string_view b) const override { return channel_.sameNick(a, b); }
        bool tell(std::string_view nick, std::string_view text) override { return channel_.tell(nick, text); }

    protected:
        bool send(std::string_view text, chat::Priority priority) override { return channel_.say(text, priority); }

    private:
        chat::Channel& channel_;
    };

    // Hands the drill's attempts on with the place they were played in.
    class PlacedRecorder final : public shell::Recorder {
    public:
        explicit PlacedRecorder(Drillmaster const& host) : host_(host) {}
        // Begins the session of a drill the channel now holds.
        void begin(std::string_view program);
        void record(shell::Attempt attempt) override;
        bool keeps() const override;

    private:
        Drillmaster const& host_;
        record::ThreadedRecorder::SessionKey session_ = 0;
    };

    // A member as the turn and the record know them: the nickname, and the account
    // where the server told one.
    struct Person {
        std::string nick;
        std::string account;
        // What the record files them under.
        std::string const& recorded() const { return account.empty() ? nick : account; }
    };

    void received(chat::ChannelMessage const& message);
    // `privately` when the command came in a private message, answered by `answer`.
    void run(Person const& asker, Command const& command, Answer const& answer, bool privately = false);
    // Whether the command is within its sender's limit; `tell` says once, privately,
    // when it is the first past it.
    bool withinLimit(chat::ChannelMessage const& message, Answer const& tell);
    bool mayCommand(chat::ChannelMessage const& message) const;
    std::string refusal(std::string const& nick) const;
    // Every command a reply names written with the channel's own prefix.
    std::string prefixed(std::string const& text) const;
    void reply(std::string const& text);
    Answer toChannel();

    void help(std::string const& about, Answer const& answer);
    void listDrills(Answer const& answer);
    void chooseDrill(std::string const& name);
    void status(Answer const& answer);
    void train(Person const& asker);
    void done(std::string const& nick);
    // Gives the turn to the next in the queue, or to nobody; `why` begins the line
    // that says so, such as "Alice is done".
    void passTurn(std::string const& why);
    void beginTurn();
    void left(std::string const& nick);
    void startStop(bool start);
    void reset();
    void delay(std::string const& wanted);
    void time(bool on);
    // Whom and which drill !best and !coach ask about; none, once answered, when the
    // drill named is no drill.
    struct Subject {
        std::string who;
        shell::DrillDescription const* drill;
    };
    std::optional<Subject> subjectOf(Person const& asker, std::string const& argument, Answer const& answer) const;
    void best(Person const& asker, std::string const& argument, Answer const& answer);
    void stats(Person const& asker, std::string const& argument, Answer const& answer);
    void top(std::string const& argument, Answer const& answer);
    void coach(Person const& asker, std::string const& argument, Answer const& answer, bool privately);
    // Reads `trainee`'s latest attempts of the drill here for the auto delay, and
    // hands them to `done` on the event loop.
    void readPace(std::string const& trainee, coach::AutoPace::Done done);
    // Says the delay that "!delay auto" came to, once it is known.
    void tellAutoDelay();
    // The name `nick` stands under in the record: their account where it is known.
    std::string recordedName(std::string const& nick) const;
    // Runs `query` on the record and answers with what it says, if the host is still
    // there by then.
    void readRecord(RecordReader::Query query, Answer const& answer);
    shell::DrillDescription const* drillNamed(std::string_view name) const;

    void openDrill();
    void closeDrill();
    // Stops the play the drill runs on its own, as its stop button does.
    void stopPlay();
    // The delay option checked now, or null.
    shell::DelayControl const* currentDelay() const;
    bool isTrainee(std::string const& nick) const;

    shell::Application& application_;
    chat::Channel& channel_;
    shell::DrillList allDrills_;
    // The drills allowed here: all of them unless configured.
    std::vector<shell::DrillDescription const*> allowed_;
    shell::DrillList drills_;
    shell::DrillDescription const* defaultDrill_;
    std::string defaultDelay_;
    char prefix_ = '!';
    Who who_;
    shell::DrillDescription const* drill_;
    PlayChannel playChannel_;
    Recording recording_;
    PlacedRecorder recorder_;
    // Expires with the host, so that an answer from the record that comes later is
    // dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The auto delay of the drill's window, made with it; the readings of the record
    // it waits for, and whether "!delay auto" waits for them to tell the delay.
    std::unique_ptr<coach::AutoPace> pace_;
    int paceReadings_ = 0;
    bool choosingAuto_ = false;
    bool autoToTell_ = false;
    std::unique_ptr<shell::PracticeWindow> window_;
    std::unique_ptr<chat::DrillBridge> bridge_;
    Person trainee_;
    std::deque<Person> queue_;
    core::Alarm silence_;
    core::Alarm letGo_;
    CommandLimiter ownLimiter_;
    CommandLimiter* limiter_ = &ownLimiter_;
};

} // namespace host
