// Hosts standing in for each other: two drillhost with the same channels (20 on an
// ngIRCd of the bench's own) on one record in PostgreSQL, the leases at their
// default term. The one that serves them is killed with kill -9; a watcher in every
// channel times from the kill to the other's JOIN of the last of them.
//
// Usage: bench_failover DRILLHOST. Prints lines as bench_latency does ("name count
// median largest sample..."): failover_ms.

#include "address.h"
#include "raw_client.h"
#include "stats.h"
#include "testing/irc_server.h"
#include "testing/postgres_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include <poll.h>

namespace {

using bench::Clock;
constexpr int kChannels = 20;
constexpr char kPassword[] = "bench";

std::string channelName(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "#f%02d", index);
    return name;
}

std::string contentsOf(std::string const& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits until the log `file` holds `text`, looking again every few milliseconds.
void waitForLog(std::string const& file, std::string const& text)
{
    auto const deadline = Clock::now() + std::chrono::seconds(60);
    while (contentsOf(file).find(text) == std::string::npos) {
        if (Clock::now() > deadline)
            throw std::runtime_error("no \"" + text + "\" in " + file + ":\n" + contentsOf(file));
        ::poll(nullptr, 0, 20);
    }
}

// The time of the last bot's JOIN of the channels, once every channel has had one
// since the call. The bot that stands in may take the nickname of the one killed,
// which its death set free, so any bot's JOIN counts.
Clock::time_point waitForJoins(bench::RawClient& watcher)
{
    std::set<std::string> joined;
    Clock::time_point last{};
    while (joined.size() < static_cast<std::size_t>(kChannels))
        last = watcher.waitFor(
            [&](std::string const& line) {
                std::size_t const join = line.find(" JOIN ");
                if (!line.starts_with(":") || join == std::string::npos || line.starts_with(":Watcher!"))
                    return false;
                std::string channel = line.substr(join + 6);
                if (channel.starts_with(":"))
                    channel.erase(0, 1);
                return joined.insert(channel).second;
            },
            "the bot's JOIN of every channel", std::chrono::seconds(60));
    return last;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_failover DRILLHOST\n");
        return 2;
    }
    try {
        if (!record::testing::PostgresServer::available())
            throw std::runtime_error(record::testing::PostgresServer::kSkipped);
        QTemporaryDir folder;
        record::testing::PostgresServer database({.durable = true});
        if (!database.start())
            throw std::runtime_error("PostgreSQL does not start: " + database.error());
        std::string const address = database.addDatabase("failover", kPassword);
        std::string const passwordFile = folder.filePath("password").toStdString();
        std::ofstream(passwordFile) << kPassword << "\n";
        net::testing::IrcServer server({.penalties = false});
        if (!server.start())
            throw std::runtime_error("ngIRCd does not start: " + server.error());
        bench::RawClient watcher(server.port());
        watcher.logIn("Watcher");
        watcher.unthrottle("Watcher", server.oper().name, server.oper().password);
        for (int channel = 0; channel < kChannels; ++channel)
            watcher.send("JOIN " + channelName(channel));

        auto const configOf = [&](std::string const& host) {
            std::string const file = folder.filePath(QString::fromStdString(host + ".toml")).toStdString();
            std::ofstream out(file);
            out << "record = \"" << address << "\"\nrecord_password_file = \"" << passwordFile << "\"\nhost_name = \""
                << host << "\"\n\n[[network]]\nurl = \"irc://127.0.0.1:" << server.port()
                << "\"\nlines_per_second = 1000\nburst = 100\n";
            for (int channel = 0; channel < kChannels; ++channel)
                out << "\n[[network.channel]]\nname = \"" << channelName(channel) << "\"\n";
            return file;
        };
        auto const start = [&](QProcess& host, std::string const& name) {
            QDir(folder.path()).mkpath(QString::fromStdString(name));
            host.setStandardErrorFile(folder.filePath(QString::fromStdString(name + ".log")));
            host.start(argv[1],
                {"--config", QString::fromStdString(configOf(name)), "--record-folder",
                    folder.filePath(QString::fromStdString(name))});
            if (!host.waitForStarted())
                throw std::runtime_error("drillhost does not start");
            return folder.filePath(QString::fromStdString(name + ".log")).toStdString();
        };
        QProcess a;
        QProcess b;
        start(a, "host-a");
        waitForJoins(watcher);
        std::string const logB = start(b, "host-b");
        waitForLog(logB, channelName(kChannels - 1) + ": served by host-a");

        Clock::time_point const killed = Clock::now();
        a.kill();
        a.waitForFinished();
        Clock::time_point const joined = waitForJoins(watcher);
        bench::printSamples("failover_ms", {std::chrono::duration<double, std::milli>(joined - killed).count()});
        b.terminate();
        b.waitForFinished();
    } catch (std::exception const& error) {
        std::fprintf(stderr, "bench_failover: %s\n", error.what());
        return 1;
    }
    return 0;
}
