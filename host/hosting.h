#pragma once

// The networks and their channels as a configuration makes them: one connection for
// each server, holding every channel on it, and for each channel the bot's membership,
// the seam its drill is played through and the channel's host, kept together. What
// the connections and channels do is logged once for each change, and no password is
// in any line. It needs no toolkit: the connections' byte streams and the password
// files come from what it is given.

#include "command_limiter.h"
#include "config.h"
#include "connection.h"
#include "drillmaster.h"
#include "log.h"
#include "membership.h"
#include "membership_channel.h"
#include "secret.h"
#include "service_notice.h"
#include "team_page.h"
#include "transport.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace host {

// A line of the log at its priority.
using Log = std::function<void(std::string const& text, Priority priority)>;
// Reads a password file, or says why not; readPasswordFile() in drillhost.
using PasswordReader = std::function<std::optional<std::string>(std::string const& path, std::string& error)>;
// The byte stream under a new connection: the socket in drillhost.
using TransportMaker = std::function<std::unique_ptr<irc::Transport>()>;

// A network's own flood limit. A long line costs as many short ones as it does at the
// default rate.
irc::RateLimit rateOf(NetworkConfig const& network);

class Hosting {
public:
    // The channels' drills run on `application` from `drills`; `retries` draws the
    // jitter of the connections' retries. All of them outlive the hosting.
    Hosting(shell::Application& application, core::RandomSource& retries, shell::DrillList drills,
        TransportMaker makeTransport, PasswordReader readPassword, Log log);
    ~Hosting();
    Hosting(Hosting const&) = delete;
    Hosting& operator=(Hosting const&) = delete;

    // Where the channels' drills record their attempts, and read the record back;
    // none when nothing is recorded. They outlive the hosting.
    record::ThreadedRecorder* recorder = nullptr;
    RecordReader* reader = nullptr;
    // The team page, when it is served; it outlives the hosting.
    TeamPage* page = nullptr;
    // The password of the command line, for every server named there.
    irc::Secret commandLinePassword;
    // Where hosts share the record: this host's name, and whether it serves a channel
    // now. A channel it does not serve is joined only once it does (the leases say
    // when), so that a reload's new channel waits for its lease too.
    std::string hostName;
    std::function<bool(irc::ServerAddress const& server, std::string const& channel)> serves;

    // Reads the password of every network of `config`, read from `fileName`, that has
    // no connection yet, or says why one cannot be read, where the file names it;
    // nothing changes then.
    bool readPasswords(Config const& config, std::string const& fileName, std::string& error);
    // Joins `channel` on `network`'s connection, made as the network says when it is
    // the first channel there.
    void join(NetworkConfig const& network, ChannelConfig const& channel);
    // Parts the channel `name` on the server at `address`: its drill ends first.
    void part(irc::ServerAddress const& address, std::string const& name);
    void update(irc::ServerAddress const& address, ChannelConfig const& channel);
    // Ends the connections left with no channel. Called once a reload has parted and
    // joined, so that a channel replaced by another keeps its connection.
    void disconnectUnused();
    // Starts the connections not started yet.
    void start();
    // Every drill ends before its channel; the goodbye goes while the loop runs.
    void stop();
    // Whether every channel has been asked for, or waits on a connection that failed
    // for now: a server down at the start holds back no other network's channels.
    bool allAsked() const;
    ChannelCount count() const;
    // Lets every channel and connection go, the drills first, as the process ends.
    void clear();

private:
    struct HostedChannel;
    struct Network;

    void forgetHosts(Network& network);
    Network* networkAt(irc::ServerAddress const& address);
    // The channel `name` on `network`, or its end.
    std::vector<std::unique_ptr<HostedChannel>>::iterator channelNamed(Network& network, std::string const& name);
    Network& networkFor(NetworkConfig const& network);
    void logConnection(Network& network);
    void answerPrivately(Network& network, irc::ChatMessage const& said);

    shell::Application& application_;
    core::RandomSource& retries_;
    shell::DrillList drills_;
    TransportMaker makeTransport_;
    PasswordReader readPassword_;
    Log log_;
    std::vector<std::pair<irc::ServerAddress, irc::Secret>> passwords_;
    std::vector<std::unique_ptr<Network>> networks_;
    // Connections that have said goodbye, kept until the process ends so that their
    // goodbye is written.
    std::vector<std::unique_ptr<Network>> retired_;
    std::set<Network const*> started_;
};

} // namespace host
