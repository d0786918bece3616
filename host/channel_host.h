#pragma once

// The host's side of one channel: the drill chosen there, the trainee and the queue,
// and the commands members give. A line that is a command is answered, at chat
// priority so that no reply holds back a drill's line; every other line goes to the
// drill, judged as in a drill's own channel mode. The drill's window is made when
// someone trains and has no backend; its scripted player's lines are said as the
// transcript shows them, since the bot speaks for every drill it hosts.

#include "channel.h"
#include "command.h"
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
#include <string>
#include <vector>

namespace host {

// Where the channel's attempts go, with its network and the channel's name: into
// a session of their own for each drill the channel holds when `recorder` is
// given, else to the application's recorder; and what reads them back for !best,
// !stats and !top, which say that no record is kept without it. Both outlive the host.
struct Recording {
    std::string network;
    record::SqliteRecorder* recorder = nullptr;
    RecordReader* reader = nullptr;
};

class ChannelHost final {
public:
    // A member's commands beyond this many in the window are ignored.
    static constexpr int kCommandsPerWindow = 5;
    static constexpr std::chrono::seconds kCommandWindow{10};
    // The queue holds at most this many, so that it cannot be flooded either.
    static constexpr std::size_t kLongestQueue = 20;

    // `channel` and `application` must outlive the host; every callback of the
    // channel is the host's from now on.
    ChannelHost(
        shell::Application& application, chat::Channel& channel, shell::DrillList drills, Recording recording = {});
    ~ChannelHost();
    ChannelHost(ChannelHost const&) = delete;
    ChannelHost& operator=(ChannelHost const&) = delete;

    // The channel's prefix, who may command, its drills and their defaults. A drill
    // being played goes on unless it is no longer allowed; with nobody training, the
    // channel's drill becomes the default.
    void configure(ChannelConfig const& config);

    // How a member stands in the channel, for a rule of voiced members or operators;
    // without it everyone is a plain member.
    std::function<irc::MemberRank(std::string const& nick)> rankOf;

    shell::DrillDescription const& drill() const { return *drill_; }
    std::string const& trainee() const { return trainee_; }
    std::deque<std::string> const& queue() const { return queue_; }
    // The drill's window while someone trains.
    shell::PracticeWindow* window() const { return window_.get(); }

private:
    // What the bridge sees of the channel: the real one, but its lines only those
    // that are no command, and its callbacks its own, so that the drill can be let
    // go from inside a command.
    class DrillChannel final : public chat::Channel {
    public:
        explicit DrillChannel(chat::Channel& channel) : channel_(channel) {}
        std::string const& name() const override { return channel_.name(); }
        chat::ChannelStatus const& status() const override { return channel_.status(); }
        std::string description() const override { return channel_.description(); }
        std::string const& nick() const override { return channel_.nick(); }
        bool sameNick(std::string_view a, std::string_view b) const override { return channel_.sameNick(a, b); }

    protected:
        bool send(std::string_view text, chat::Priority priority) override { return channel_.say(text, priority); }

    private:
        chat::Channel& channel_;
    };

    // Hands the drill's attempts on with the place they were played in.
    class PlacedRecorder final : public shell::Recorder {
    public:
        explicit PlacedRecorder(ChannelHost const& host) : host_(host) {}
        // Begins the session of a drill the channel now holds.
        void begin(std::string_view program);
        void record(shell::Attempt attempt) override;

    private:
        ChannelHost const& host_;
        record::SqliteRecorder::SessionKey session_ = 0;
    };

    void received(chat::ChannelMessage const& message);
    void run(std::string const& nick, Command const& command);
    bool withinLimit(std::string const& nick);
    bool mayCommand(std::string const& nick) const;
    std::string refusal(std::string const& nick) const;
    void reply(std::string const& text);

    void help(std::string const& about);
    void chooseDrill(std::string const& name);
    void status();
    void train(std::string const& nick);
    void done(std::string const& nick);
    void startStop(bool start);
    void reset();
    void delay(std::string const& wanted);
    void time(bool on);
    void best(std::string const& nick, std::string const& argument);
    void stats(std::string const& nick, std::string const& argument);
    void top(std::string const& argument);
    // Runs `query` on the record and replies with its answer, if the host is still
    // there by then.
    void readRecord(RecordReader::Query query);
    shell::DrillDescription const* drillNamed(std::string_view name) const;

    void openDrill();
    void closeDrill();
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
    DrillChannel drillChannel_;
    Recording recording_;
    PlacedRecorder recorder_;
    // Expires with the host, so that an answer from the record that comes later is
    // dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<shell::PracticeWindow> window_;
    std::unique_ptr<chat::DrillBridge> bridge_;
    std::string trainee_;
    std::deque<std::string> queue_;
    struct Asker {
        std::string nick;
        std::deque<core::Time> times;
    };
    std::vector<Asker> askers_;
};

} // namespace host
