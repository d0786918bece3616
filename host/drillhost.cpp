#include "drillhost.h"

#include "drill_list.h"
#include "irc_socket.h"
#include "listen_address.h"
#include "log.h"
#include "password_file.h"
#include "places.h"
#include "reload.h"

#include <QCoreApplication>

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
    makeRecord();
    if (!config_.webListen.empty()) {
        std::string error;
        page_ = std::make_unique<TeamPage>(
            web::ServerOptions{.address = *web::parseListenAddress(config_.webListen, error)},
            options_.noRecord ? std::filesystem::path() : record::Places::forHost(options_.recordFolder).database,
            practice::drills(), [](std::string const& fault) { logEvent(fault, Priority::Warning); });
    }
    hosting_.page = page_.get();
    hosting_.recorder = recorder_.get();
    hosting_.reader = reader_.get();
    hosting_.commandLinePassword = irc::Secret(std::move(options_.password));
}

Drillhost::~Drillhost()
{
    if (afterEvents_)
        drills_.scheduler().forgetDispatched(*afterEvents_);
    hosting_.clear();
}

void Drillhost::makeRecord()
{
    if (options_.noRecord)
        return;
    record::Places const places = record::Places::forHost(options_.recordFolder);
    recorder_ = std::make_unique<record::SqliteRecorder>(kProgram, practice::drills(),
        record::SqliteRecorder::Options{.database = places.database,
            .offNote = places.offNote,
            .say = [](std::string const& fault) { logEvent(kProgram + (": " + fault), Priority::Warning); },
            .tell = [](std::string const& news) { logEvent(kProgram + (": " + news)); },
            .openAtStart = true});
    // The record's answers come back to the event loop as any other event.
    reader_ =
        std::make_unique<ThreadedReader>(places.database, practice::drills(), [this](std::function<void()> answer) {
            QMetaObject::invokeMethod(
                qApp, [this, answer = std::move(answer)] { drills_.dispatch(answer); }, Qt::QueuedConnection);
        });
}

int Drillhost::run()
{
    int status = 0;
    if (!startHosting(status))
        return status;
    readiness_.emplace(
        ServiceNotice::fromEnvironment(), drills_.scheduler(), [this] { return hosting_.allAsked(); },
        [this] { return hosting_.count(); });
    afterEvents_ = drills_.scheduler().onDispatched([this] {
        readiness_->check();
        if (page_)
            page_->publish();
    });
    if (!catchSignals())
        return 1;
    drills_.dispatch([this] { hosting_.start(); });
    int const result = QCoreApplication::exec();
    drills_.scheduler().forgetDispatched(*afterEvents_);
    afterEvents_.reset();
    hosting_.clear();
    return result;
}

bool Drillhost::startHosting(int& status)
{
    std::string error;
    if (!hosting_.readPasswords(config_, options_.configFile, error)) {
        logFatal(error);
        status = 2;
        return false;
    }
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

bool Drillhost::catchSignals()
{
    signals_.onReload = [this] {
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
    if (!next || !host::reload(hosting_, config_, std::move(*next), options_.configFile, logEvent, why)) {
        logEvent("not reloaded, keeping the running configuration: " + why, Priority::Warning);
        readiness_->refused(why);
    }
}

} // namespace host
