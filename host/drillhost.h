#pragma once

// drillhost as it runs: the drills' scheduler on Qt's event loop, the record's writer
// and reader, the team page, the hosting of the networks and channels, the service
// manager's notices, and the signals that reload and stop it.

#include "channel_leases.h"
#include "config.h"
#include "hosting.h"
#include "leases.h"
#include "options.h"
#include "qt_driver.h"
#include "recorder.h"
#include "seeded_random.h"
#include "service_notice.h"
#include "signals.h"
#include "standings.h"
#include "team_page.h"

#include <memory>
#include <optional>
#include <string>

namespace host {

// A fault that stops the host, named by the program as a command's error is.
void logFatal(std::string const& text);

class Drillhost {
public:
    // Hosts what `config`, read as `options` say, names; a reload looks names up with
    // `resolve`. A QCoreApplication must exist, and outlive it.
    Drillhost(Options options, Config config, Resolver resolve);
    ~Drillhost();
    Drillhost(Drillhost const&) = delete;
    Drillhost& operator=(Drillhost const&) = delete;

    // Joins every channel and runs the event loop until a signal stops it; the exit
    // status, 1 or 2 after a fault that stops it first.
    int run();

private:
    void makeRecord();
    // Where the record is shared: the leases of the channels, on a thread of their own
    // and on the event loop.
    void shareChannels();
    // Asks for the lease of every channel of the running configuration.
    void wantLeases();
    void joinLeased(ChannelLeases::Lease const& lease);
    void partLeased(ChannelLeases::Lease const& lease, std::string const& why);
    // Reads the passwords, joins the channels and serves the page; false with the
    // exit status when one cannot.
    bool startHosting(int& status);
    bool catchSignals();
    void reload();

    Options options_;
    Config config_;
    Resolver resolve_;
    core::SteadyClock clock_;
    core::LocalTimeOfDay timeOfDay_;
    core::MersenneRandom random_;
    shell::Application drills_;
    net::QtDriver driver_;
    net::SeededRandom retries_;
    // The record's database where hosts share it, and its password, read at the start.
    std::optional<record::postgres::Address> shared_;
    std::optional<std::string> sharedPassword_;
    // Why the host cannot start, found before the event loop runs.
    std::string startError_;
    std::unique_ptr<record::ThreadedRecorder> recorder_;
    std::unique_ptr<ThreadedReader> reader_;
    // The team page reads the record on threads of its own; the IRC loop only hands it
    // the channels' state and their attempts.
    std::unique_ptr<TeamPage> page_;
    Hosting hosting_;
    // Which channels this host serves, where hosts share the record; the thread that
    // keeps their leases in the database ends before the event loop's side.
    std::unique_ptr<ChannelLeases> channelLeases_;
    std::unique_ptr<record::postgres::Leases> leases_;
    // Under systemd the service is ready once every channel has been asked for, or the
    // bound has passed; told from when the channels are joined.
    std::optional<Readiness> readiness_;
    std::optional<core::Scheduler::ListenerId> afterEvents_;
    Signals signals_;
};

} // namespace host
