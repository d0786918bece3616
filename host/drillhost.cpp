/*
 * Runs the host on Qt's event loop, from a read configuration to the exit status. The constructor
 * builds the record's writer and reader and the team page and lends them to hosting_; a fault with
 * the shared record's password is kept in startError_ for run() to report. run() joins the
 * channels, installs the signal handlers, enters the loop and, once it ends, says goodbye before
 * it gives up the leases. Where hosts share a record, the leases decide which channels are joined
 * here; their news and the reader's answers are queued to the loop instead of touching hosting_
 * from another thread.
 */
#include "drillhost.h"

#include "drill_list.h"
#include "irc_socket.h"
#include "listen_address.h"
#include "log.h"
#include "password_file.h"
#include "pg_store.h"
#include "places.h"
#include "reload.h"

#include <QCoreApplication>
#include <unistd.h>

#include <array>

namespace host {

namespace {

// One line of the log for each event, without the program's name, which a service's
// log adds itself. No line holds a password: what the connections say of a refusal
// is in their own words.
void logEvent(std::string const& text, Priority priority = Priority::Info)
{
    log(priority, text);
}

} // namespace

// Puts the program's name before the text, which logEvent leaves out.
void logFatal(std::string const& text)
{
    log(Priority::Error, std::string(kProgram) + ": " + text);
}

Drillhost::Drillhost(Options options, Config config, Resolver resolve)
    : options_(std::move(options)), config_(std::move(config)), resolve_(std::move(resolve)),
      drills_(clock_, timeOfDay_, random_), driver_(drills_.scheduler()),
      hosting_(
          drills_, retries_, practice::drills(), [] { return std::make_unique<net::IrcSocket>(); }, readPasswordFile,
          logEvent)
{
    if (!config_.record.address.empty()) {
        std::string error;
        shared_ = record::postgres::parseAddress(config_.record.address, error);
        // A constructor has no exit status to give, so a password that cannot be had only fills
        // startError_; startHosting() turns it into status 2. With a configuration file the text
        // begins "FILE:LINE: record_password_file:", and without one it begins at the key.
        std::optional<record::postgres::Password> password =
            record::postgres::passwordFor(config_.record.passwordFile, error);
        if (password)
            sharedPassword_ = std::move(password->value);
        else
            startError_ = (options_.configFile.empty() ? std::string()
                                                       : options_.configFile + ":" +
                                      std::to_string(config_.record.passwordFileLine) + ": ") +
                "record_password_file: '" + config_.record.passwordFile + "' (the password of " + shared_->text + ") " +
                error;
    }
    makeRecord();
    if (!config_.webListen.empty()) {
        std::string error;
        web::Records::Opener open;
        // The page opens the shared record with ownRecord false, as makeRecord()'s reader does;
        // only the recorder's opener passes true. Without a shared record `open` stays empty and
        // the page gets the path of the host's own database.
        if (shared_ && !options_.noRecord)
            open = [this](std::atomic<bool> const* giveUp) -> std::unique_ptr<record::Backend> {
                return record::postgres::PgStore::open(*shared_,
                    {.drills = practice::drills(),
                        .ownRecord = false,
                        .giveUp = giveUp,
                        .password = sharedPassword_,
                        .application = "drillhost's team page"});
            };
        page_ = std::make_unique<TeamPage>(
            web::ServerOptions{.address = *web::parseListenAddress(config_.webListen, error)},
            options_.noRecord ? std::filesystem::path() : record::Places::forHost(options_.recordFolder).database,
            practice::drills(), [](std::string const& fault) { logEvent(fault, Priority::Warning); }, std::move(open));
    }
    // hosting_ holds plain pointers to these three. They are declared before it in the class, so
    // they are destroyed after it; keep that order when adding members.
    hosting_.page = page_.get();
    hosting_.recorder = recorder_.get();
    hosting_.reader = reader_.get();
    hosting_.commandLinePassword = irc::Secret(std::move(options_.password));
}

Drillhost::~Drillhost()
{
    // run() has already forgotten the listener when the loop ended normally. It is still
    // registered when catchSignals() failed, and its callback uses this object.
    if (afterEvents_)
        drills_.scheduler().forgetDispatched(*afterEvents_);
    hosting_.clear();
}

// Makes the recorder and the reader over one of two stores: the host's own database file, or the
// shared one when shared_ is set. With the record turned off both pointers stay null, and hosting_
// is given those nulls.
void Drillhost::makeRecord()
{
    if (options_.noRecord)
        return;
    record::Places const places = record::Places::forHost(options_.recordFolder);
    record::ThreadedRecorder::Options recording{.database = places.database,
        .offNote = places.offNote,
        .say = [](std::string const& fault) { logEvent(kProgram + (": " + fault), Priority::Warning); },
        .tell = [](std::string const& news) { logEvent(kProgram + (": " + news)); },
        .openAtStart = true};
    // The path is copied into the opener, since `places` is gone when the reader calls it.
    ThreadedReader::Opener open = [database = places.database](
                                      std::atomic<bool> const* giveUp) -> std::unique_ptr<record::Backend> {
        return std::make_unique<record::Store>(
            record::Store::openToRead(database, practice::drills(), {.giveUp = giveUp}));
    };
    if (shared_) {
        // The attempts still waiting at the end are kept in the state folder, beside
        // where the host's own record would be, and written in at the next start.
        auto const openShared = [this](bool own, std::atomic<bool> const* giveUp) {
            return record::postgres::PgStore::open(*shared_,
                {.drills = practice::drills(),
                    .ownRecord = own,
                    .giveUp = giveUp,
                    .password = sharedPassword_,
                    .application = "drillhost"});
        };
        // The recorder and the reader open connections of their own through the same helper and
        // differ only in ownRecord: true for the one that writes, false for the one that reads.
        recording.open = [openShared](std::atomic<bool> const* giveUp) -> std::unique_ptr<record::Backend> {
            return openShared(true, giveUp);
        };
        recording.name = shared_->text;
        recording.batch = record::postgres::PgStore::kBatch;
        open = [openShared](std::atomic<bool> const* giveUp) -> std::unique_ptr<record::Backend> {
            return openShared(false, giveUp);
        };
    }
    // With a password fault nothing is opened: run() will end in startHosting() before a channel
    // is joined, so a recorder that opens at its start would have no use.
    if (!startError_.empty())
        return;
    recorder_ = std::make_unique<record::ThreadedRecorder>(kProgram, practice::drills(), std::move(recording));
    // The record's answers come back to the event loop as any other event.
    reader_ = std::make_unique<ThreadedReader>(std::move(open), [this](std::function<void()> answer) {
        QMetaObject::invokeMethod(
            qApp, [this, answer = std::move(answer)] { drills_.dispatch(answer); }, Qt::QueuedConnection);
    });
}

// The order matters. Passwords and the page come first, as their faults end the run; readiness_
// must exist before the signal handlers that use it; and hosting_.start() is dispatched last, just
// before the loop.
int Drillhost::run()
{
    int status = 0;
    if (!startHosting(status))
        return status;
    readiness_.emplace(
        ServiceNotice::fromEnvironment(), drills_.scheduler(), [this] { return hosting_.allAsked(); },
        [this] { return hosting_.count(); });
    // Runs after the scheduler's dispatches, which is how a change made by an event reaches the
    // service manager's notice and the team page without each handler having to tell them.
    afterEvents_ = drills_.scheduler().onDispatched([this] {
        readiness_->check();
        if (page_)
            page_->publish();
    });
    if (!catchSignals())
        return 1;
    drills_.dispatch([this] { hosting_.start(); });
    int const result = QCoreApplication::exec();
    // The listener goes before hosting_.clear(), so that the clearing is not followed by a
    // readiness check or a page update.
    drills_.scheduler().forgetDispatched(*afterEvents_);
    afterEvents_.reset();
    hosting_.clear();
    // Every channel is left and its goodbye written: another host may take them now.
    if (leases_) {
        logEvent("handing the leases back");
        leases_->release();
    }
    return result;
}

// Sets up both sides of the leases: channelLeases_ on the event loop, which joins and parts, and
// leases_, which keeps them in the database. Called before startHosting() joins anything, so that
// hosting_.serves is in place for the first join.
void Drillhost::shareChannels()
{
    std::string hostName = config_.record.hostName;
    if (hostName.empty()) {
        // The array starts as zeros and one byte is held back, so a machine name cut at 255
        // characters still ends in a zero. If the call fails the name stays empty.
        std::array<char, 256> machine{};
        if (gethostname(machine.data(), machine.size() - 1) == 0)
            hostName = machine.data();
    }
    hosting_.hostName = hostName;
    channelLeases_ = std::make_unique<ChannelLeases>(drills_.scheduler(), hostName,
        ChannelLeases::Hooks{.join = [this](ChannelLeases::Lease const& lease) { joinLeased(lease); },
            .part = [this](ChannelLeases::Lease const& lease, std::string const& why) { partLeased(lease, why); },
            .log = [](std::string const& line) { logEvent(line); }});
    hosting_.serves = [this](irc::ServerAddress const& server, std::string const& channel) {
        return channelLeases_->serves({server.server(), channel});
    };
    leases_ = std::make_unique<record::postgres::Leases>(
        record::postgres::Leases::Options{.address = *shared_,
            .password = sharedPassword_,
            .hostName = hostName,
            .term = std::chrono::seconds(config_.record.leaseSeconds),
            .say = [](std::string const& line) { logEvent(line, Priority::Warning); },
            .tell = [](std::string const& line) { logEvent(line); }},
        // What a renewal found comes to the event loop as any other event, its term
        // counted from the moment it arrives.
        [this](record::postgres::Leases::State const& state) {
            // The state is copied into a value of the loop's own type here, because the queued
            // call runs after this callback has returned.
            ChannelLeases::Heard heard{.reached = state.reached};
            for (auto const& held : state.held)
                heard.held.push_back({held.network, held.channel});
            for (auto const& [elsewhere, holder] : state.elsewhere)
                heard.elsewhere.push_back({{elsewhere.network, elsewhere.channel}, holder});
            QMetaObject::invokeMethod(
                qApp,
                [this, heard = std::move(heard), until = state.heldUntil]() mutable {
                    // The deadline becomes a remaining time only on arrival, so time spent in the
                    // queue is not added to the lease. With 10 seconds left when the news was sent
                    // and 300 ms in the queue, heldFor is 9.7 seconds.
                    heard.heldFor = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - record::postgres::Leases::Clock::now());
                    drills_.dispatch([this, heard = std::move(heard)] { channelLeases_->heard(heard); });
                },
                Qt::QueuedConnection);
        });
    wantLeases();
}

// Gives both sides the same list from config_, once at the start and again after each accepted
// reload. The names must be formed alike in the two, as the database's answers are matched to
// channels by network and channel.
void Drillhost::wantLeases()
{
    std::vector<ChannelLeases::Lease> wanted;
    std::vector<record::postgres::Leases::Channel> channels;
    for (NetworkConfig const& network : config_.networks)
        for (ChannelConfig const& channel : network.channels) {
            wanted.push_back({network.server.server(), channel.name});
            channels.push_back({network.server.server(), channel.name});
        }
    channelLeases_->want(std::move(wanted));
    leases_->want(std::move(channels));
}

// Looks the lease up in the configuration as it is now, so a lease for a channel that a reload has
// since removed joins nothing. Plain equality is enough, because wantLeases() took the names from
// config_ too.
void Drillhost::joinLeased(ChannelLeases::Lease const& lease)
{
    for (NetworkConfig const& network : config_.networks)
        for (ChannelConfig const& channel : network.channels)
            if (network.server.server() == lease.network && channel.name == lease.channel) {
                hosting_.join(network, channel);
                // The start that run() dispatches happens once; a channel whose lease comes later
                // needs one after its own join.
                hosting_.start();
                return;
            }
}

void Drillhost::partLeased(ChannelLeases::Lease const& lease, std::string const& why)
{
    logEvent(lease.network + " " + lease.channel + ": leaving, " + why);
    for (NetworkConfig const& network : config_.networks)
        if (network.server.server() == lease.network) {
            hosting_.part(network.server, lease.channel);
            break;
        }
    // Runs even when the network was not found above, so a connection left without channels does
    // not linger.
    hosting_.disconnectUnused();
}

// Status 2 stands for a fault in the configuration or its passwords, 1 for a page that cannot be
// served. A startError_ from the constructor skips the reading of the other passwords.
bool Drillhost::startHosting(int& status)
{
    std::string error = startError_;
    if (!error.empty() || !hosting_.readPasswords(config_, options_.configFile, error)) {
        logFatal(error);
        status = 2;
        return false;
    }
    if (shared_)
        shareChannels();
    for (NetworkConfig const& network : config_.networks)
        for (ChannelConfig const& channel : network.channels)
            hosting_.join(network, channel);
    if (page_ && !page_->start(error)) {
        logFatal(error);
        status = 1;
        return false;
    }
    if (page_)
        logEvent("serving the team page on " + page_->url());
    return true;
}

// The handlers use readiness_, and so are installed only after run() has made it.
bool Drillhost::catchSignals()
{
    signals_.onReload = [this] {
        // The manager hears of the reload before it is tried, and each way of turning it down ends
        // in refused().
        readiness_->reloading();
        if (options_.configFile.empty()) {
            logEvent("not reloaded: drillhost was started without a configuration file", Priority::Warning);
            readiness_->refused("drillhost was started without a configuration file");
        } else {
            drills_.dispatch([this] { reload(); });
        }
    };
    signals_.onStop = [this] {
        readiness_->stopping();
        logEvent("stopping: saying goodbye");
        // A lease taken meanwhile joins nothing more.
        if (channelLeases_)
            hosting_.serves = [](irc::ServerAddress const&, std::string const&) { return false; };
        // The goodbyes are asked for first and the quit is queued behind the handler, so exec()
        // returns only after this event; run() then clears the hosting and releases the leases.
        hosting_.stop();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    std::string error;
    if (!signals_.install(error)) {
        logFatal(error);
        return false;
    }
    return true;
}

// Reads the file again and changes only the channels that changed in it.
void Drillhost::reload()
{
    std::string why;
    std::optional<Config> next = readConfig(options_.configFile, resolve_, practice::drills(), why);
    // The record and the leases stay as the host started with them.
    if (next)
        next->record = config_.record;
    if (!next || !host::reload(hosting_, config_, std::move(*next), options_.configFile, logEvent, why)) {
        // A file that cannot be read and a change that cannot be made end alike: `why` goes to the
        // log and to the manager, and the leases asked for stay as they were.
        logEvent("not reloaded, keeping the running configuration: " + why, Priority::Warning);
        readiness_->refused(why);
        return;
    }
    if (leases_)
        wantLeases();
}

} // namespace host
