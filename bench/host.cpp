// The host's figures: one drillhost, started from a configuration file, in 200
// channels over two ngIRCd of its own on loopback (100 channels on each; the servers
// are not linked), with a watcher on each server sitting in all of its channels.
//
// - From exec to the last channel's JOIN seen by the watchers.
// - Left alone in every channel, its wake-ups and CPU time as the runner counts them
//   for the other programs, and its resident memory.
// - A trainee on a plain socket in each of 50 of the channels (25 on each server)
//   says !train: the growth of resident memory, shared out over those channels.
// - Each trainee says !start and plays orbhunt at the host's shortest delay, all at
//   once: it follows three of the wisket's moves and catches (and starts again once
//   caught), and times its ::catches:: to the bot's verdict; after each verdict it
//   times a PING to its server, whose median round trip is taken off every verdict
//   of that server.
//
// With "exempt" last, the servers hold back no client that sends fast (ngIRCd's
// MaxPenaltyTime = 0, as on a server whose operators exempt the bot) and the host's
// configuration raises the bot's rate to match; without it, both keep their defaults,
// as a flood-limited server and a host that keeps under its limits.
//
// With "web" after "exempt", the host also serves its team page of every channel, and
// while the channels play a client asks for the playing channels' pages 200 times a
// second: host_web_page_us and host_web_pages_per_second then say how the page held.
//
// Usage: bench_host DRILLHOST [idle seconds] [play seconds] [exempt [web]]. Prints lines as
// bench_latency does ("name count median largest sample..."): host_joined_ms,
// host_idle_wakeups (a second), host_idle_cpu_ms, host_idle_rss_kib,
// host_idle_hwm_kib, host_drill_kib (a channel), host_peak_kib, host_played_kib (a
// channel: the peak once they have played and their attempts are recorded, over the
// resident memory idle), host_verdict_us,
// host_ping_us, host_lost (verdicts that never came) and host_moves (the share of the
// wisket's moves that reached the channels).

#include "http_get.h"
#include "proc.h"
#include "raw_client.h"
#include "stats.h"
#include "testing/irc_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <atomic>
#include <csignal>
#include <poll.h>
#include <thread>

namespace {

using bench::Clock;
using bench::RawClient;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::size_t kServers = 2;
constexpr int kChannelsEach = 100;
constexpr int kTraineesEach = 25;
constexpr char const* kBot = "Practice";
constexpr char const* kCatch = "::catches::";
constexpr char const* kCaught = "------ CATCHES ------";
constexpr char const* kNoCatch = "------ NO CATCH ------";
// A verdict not come by then is taken for lost: the bot drops a drill's line that
// would come later than the drill's shortest delay.
constexpr milliseconds kVerdictWait(3000);
constexpr milliseconds kShortestDelay(500);
// Wider than the bot's rate limit of one line every 300 ms after its burst, on each
// server, for the verdicts one at a time.
constexpr milliseconds kOneByOneSpacing(200);
constexpr milliseconds kPingSpacing(2000);
constexpr seconds kWait(120);
// The bot's rate on an exempt server: the most the configuration takes, so that the
// 25 channels' moves and verdicts, which come in step, go at once.
constexpr char const* kExemptRate = "lines_per_second = 1000\nburst = 100\n";

// Thrown, so that the host and the servers end as their owners go.
[[noreturn]] void fail(std::string const& message)
{
    throw std::runtime_error(message);
}

std::string channelName(std::size_t server, int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "#c%zu%02d", server, index);
    return name;
}

double microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

// A line's parts as the bench needs them: who sent it, its command, its first
// parameter and its last one, with or without the colon that a last parameter
// needs only when it holds a space.
struct Parsed {
    std::string nick;
    std::string command;
    std::string target;
    std::string text;
};

Parsed parse(std::string const& line)
{
    Parsed parsed;
    std::size_t at = 0;
    if (line.starts_with(':')) {
        std::size_t const space = line.find(' ');
        std::string const prefix = line.substr(1, space - 1);
        parsed.nick = prefix.substr(0, prefix.find('!'));
        at = space == std::string::npos ? line.size() : space + 1;
    }
    std::size_t const colon = line.find(" :", at);
    std::vector<std::string> words;
    std::istringstream head(line.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
    for (std::string word; head >> word;)
        words.push_back(word);
    if (colon != std::string::npos)
        words.push_back(line.substr(colon + 2));
    if (!words.empty())
        parsed.command = words.front();
    if (words.size() > 1) {
        parsed.target = words[1];
        parsed.text = words.back();
    }
    return parsed;
}

// Polls every client, and lets Qt read what the servers and the host print, until
// `done` holds; each line goes to `onLine` with its client's index.
void pumpUntil(std::vector<RawClient*> const& clients,
    std::function<void(std::size_t, RawClient::Line const&)> const& onLine, std::function<bool()> const& done,
    Clock::time_point deadline, std::string const& what)
{
    std::vector<pollfd> fds;
    for (RawClient* client : clients)
        fds.push_back({client->fd(), POLLIN, 0});
    while (!done()) {
        Clock::time_point const now = Clock::now();
        if (now >= deadline) {
            if (what.empty())
                return;
            fail("waited in vain for " + what);
        }
        auto const left = std::chrono::duration_cast<milliseconds>(deadline - now).count();
        int const ready = poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, 20)) + 1);
        QCoreApplication::processEvents();
        if (ready <= 0)
            continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            if (!clients[i]->receive()) {
                // The server's ERROR line says why.
                std::string last;
                while (std::optional<RawClient::Line> line = clients[i]->next())
                    last = line->text;
                fail("a server closed a client's connection (" + last + ")");
            }
            while (std::optional<RawClient::Line> line = clients[i]->next())
                onLine(i, *line);
        }
    }
}

void idleFor(std::vector<RawClient*> const& clients, Clock::duration span)
{
    pumpUntil(
        clients, [](std::size_t, RawClient::Line const&) {}, [] { return false; }, Clock::now() + span, {});
}

bench::ProcSample sampleOf(QProcess const& host)
{
    std::optional<bench::ProcSample> const sample = bench::sampleProcess(static_cast<pid_t>(host.processId()));
    if (!sample)
        fail("drillhost has ended");
    return *sample;
}

// One trainee playing in its channel.
struct Trainee {
    std::unique_ptr<RawClient> client;
    std::size_t server = 0;
    std::string nick;
    std::string channel;
    bool training = false;
    int followed = 0;
    std::optional<Clock::time_point> caught;
    std::optional<std::pair<std::string, Clock::time_point>> ping;
    int pings = 0;
    Clock::time_point nextPing;
    int moves = 0;

    void say(std::string const& text) { client->send("PRIVMSG " + channel + " :" + text); }
};

// A port that nothing listens on now, for the page.
std::uint16_t freePort()
{
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void writeConfig(QString const& path, std::array<net::testing::IrcServer, kServers> const& servers, bool exempt,
    std::uint16_t webPort = 0)
{
    std::string text;
    if (webPort != 0)
        text += "[web]\nlisten = \"127.0.0.1:" + std::to_string(webPort) + "\"\n";
    for (std::size_t s = 0; s < kServers; ++s) {
        text += "[[network]]\nurl = \"irc://127.0.0.1:" + std::to_string(servers[s].port()) + "\"\nnick = \"" + kBot +
            "\"\n";
        if (exempt)
            text += kExemptRate;
        for (int c = 0; c < kChannelsEach; ++c)
            text += "[[network.channel]]\nname = \"" + channelName(s, c) +
                "\"\ndrills = [\"orbhunt\"]\ndefault_drill = \"orbhunt\"\ndefault_delay = \"0.5 sec\"\n" +
                (webPort != 0 ? "page = true\n" : "");
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0)
        fail("cannot write the configuration");
}

net::testing::IrcServer::Options serverOptions(bool exempt)
{
    net::testing::IrcServer::Options options;
    options.penalties = !exempt;
    return options;
}

// Less the median round trip of the same server, the network's share.
std::vector<double> lessRoundTrip(
    std::vector<double> const (&samples)[kServers], std::vector<double> const (&roundTrips)[kServers])
{
    std::vector<double> less;
    for (std::size_t s = 0; s < kServers; ++s) {
        double const roundTrip = bench::median(roundTrips[s]);
        for (double sample : samples[s])
            less.push_back(sample - roundTrip);
    }
    return less;
}

std::vector<double> together(std::vector<double> const (&samples)[kServers])
{
    std::vector<double> all;
    for (std::vector<double> const& each : samples)
        all.insert(all.end(), each.begin(), each.end());
    return all;
}

// drillhost in 200 channels over two servers of its own, step by step: started and
// joined, idle, with a drill in 50 channels, their verdicts one at a time, and all
// of them playing at once; each step prints its figures.
class HostBench {
public:
    HostBench(char const* drillhost, bool exempt, bool web)
        : drillhost_(drillhost), exempt_(exempt), web_(web), servers_{net::testing::IrcServer(serverOptions(exempt)),
                                                                 net::testing::IrcServer(serverOptions(exempt))}
    {
    }

    int run(int idleSeconds, int playSeconds)
    {
        for (auto& server : servers_)
            if (!server.start())
                fail(server.error());
        joinWatchers();
        startHost();
        measureIdle(idleSeconds);
        joinTrainees();
        measureDrills();
        measureOneByOne();
        play(playSeconds);
        stopHost();
        return 0;
    }

private:
    // The watchers: in every channel before the bot, so that they see it join.
    void joinWatchers()
    {
        for (std::size_t s = 0; s < kServers; ++s) {
            std::string const nick = "watch" + std::to_string(s);
            watchers_.push_back(std::make_unique<RawClient>(servers_[s].port()));
            RawClient& watcher = *watchers_.back();
            watching_.push_back(&watcher);
            watcher.logIn(nick);
            watcher.unthrottle(nick, servers_[s].oper().name, servers_[s].oper().password);
            for (int c = 0; c < kChannelsEach; c += 20) {
                std::string list;
                for (int i = c; i < std::min(c + 20, kChannelsEach); ++i)
                    list += (list.empty() ? "" : ",") + channelName(s, i);
                watcher.send("JOIN " + list);
            }
            for (int c = 0; c < kChannelsEach; ++c)
                watcher.waitForNumeric("366");
        }
    }

    // Start to joined.
    void startHost()
    {
        if (!home_.isValid())
            fail("no temporary folder");
        QString const configFile = home_.filePath("drillhost.toml");
        webPort_ = web_ ? freePort() : 0;
        writeConfig(configFile, servers_, exempt_, webPort_);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", home_.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        environment.insert("XDG_STATE_HOME", home_.filePath("state"));
        host_.setProcessEnvironment(environment);
        host_.setStandardOutputFile(QProcess::nullDevice());
        host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        Clock::time_point const started = Clock::now();
        host_.start(
            QString::fromLocal8Bit(drillhost_), {"--config", configFile, "--record-folder", home_.filePath("record")});
        if (!host_.waitForStarted())
            fail(std::string("cannot start ") + drillhost_);
        std::array<std::set<std::string>, kServers> joined;
        Clock::time_point lastJoin;
        pumpUntil(
            watching_,
            [&](std::size_t s, RawClient::Line const& line) {
                Parsed const parsed = parse(line.text);
                if (parsed.command == "JOIN" && parsed.nick == kBot && joined[s].insert(parsed.target).second)
                    lastJoin = line.arrived;
            },
            [&] { return joined[0].size() == kChannelsEach && joined[1].size() == kChannelsEach; },
            Clock::now() + kWait, "the host's JOIN in every channel");
        bench::printSamples("host_joined_ms", {std::chrono::duration<double, std::milli>(lastJoin - started).count()});
    }

    // Idle: what the host does once it has joined is done within a few seconds.
    void measureIdle(int idleSeconds)
    {
        idleFor(watching_, seconds(5));
        bench::ProcSample const idleFrom = sampleOf(host_);
        idleFor(watching_, seconds(idleSeconds));
        idleTo_ = sampleOf(host_);
        bench::printSamples("host_idle_wakeups",
            {static_cast<double>(idleTo_.voluntarySwitches - idleFrom.voluntarySwitches) / idleSeconds});
        bench::printSamples("host_idle_cpu_ms", {idleTo_.cpuMs - idleFrom.cpuMs});
        bench::printSamples("host_idle_rss_kib", {static_cast<double>(idleTo_.residentKiB)});
        bench::printSamples("host_idle_hwm_kib", {static_cast<double>(idleTo_.peakKiB)});
    }

    // The trainees, each in a channel of its own, log in side by side: the server
    // takes its time over each registration.
    void joinTrainees()
    {
        everyone_ = watching_;
        for (std::size_t s = 0; s < kServers; ++s)
            for (int c = 0; c < kTraineesEach; ++c) {
                Trainee trainee;
                trainee.server = s;
                trainee.nick = "t" + std::to_string(s) + (c < 10 ? "0" : "") + std::to_string(c);
                trainee.channel = channelName(s, c);
                trainee.client = std::make_unique<RawClient>(servers_[s].port());
                trainee.client->send("NICK " + trainee.nick);
                // A user of their own each, as the host's limits count people by user@host.
                trainee.client->send("USER " + trainee.nick + " 0 * :Bench");
                everyone_.push_back(trainee.client.get());
                trainees_.push_back(std::move(trainee));
            }
        std::size_t inChannel = 0;
        pumpUntil(
            everyone_,
            [&](std::size_t client, RawClient::Line const& line) {
                Trainee* const trainee = traineeOf(client);
                if (!trainee)
                    return;
                net::testing::IrcServer::Operator const& oper = servers_[trainee->server].oper();
                Parsed const parsed = parse(line.text);
                if (parsed.command == "001")
                    trainee->client->send("OPER " + oper.name + " " + oper.password);
                else if (parsed.command == "381")
                    trainee->client->send("MODE " + trainee->nick + " +F");
                else if (parsed.command == "MODE" && parsed.target == trainee->nick && parsed.text == "+F")
                    trainee->client->send("JOIN " + trainee->channel);
                else if (parsed.command == "366")
                    ++inChannel;
            },
            [&] { return inChannel == trainees_.size(); }, Clock::now() + kWait, "the trainees in their channels");
    }

    Trainee* traineeOf(std::size_t client)
    {
        return client < watching_.size() ? nullptr : &trainees_[client - watching_.size()];
    }

    // Memory with a drill in each of their channels. The host replies once it has made
    // the drill.
    void measureDrills()
    {
        for (Trainee& trainee : trainees_)
            trainee.say("!train");
        std::size_t training = 0;
        pumpUntil(
            everyone_,
            [&](std::size_t client, RawClient::Line const& line) {
                Trainee* const trainee = traineeOf(client);
                Parsed const parsed = parse(line.text);
                if (trainee && !trainee->training && parsed.nick == kBot && parsed.command == "PRIVMSG" &&
                    parsed.text == trainee->nick + " trains at orbhunt now.") {
                    trainee->training = true;
                    ++training;
                }
            },
            [&] { return training == trainees_.size(); }, Clock::now() + kWait, "every trainee's turn");
        idleFor(everyone_, seconds(1));
        bench::ProcSample const withDrills = sampleOf(host_);
        bench::printSamples("host_drill_kib",
            {static_cast<double>(withDrills.residentKiB - idleTo_.residentKiB) /
                static_cast<double>(trainees_.size())});
    }

    // One verdict at a time, each channel in turn with its drill waiting: catching
    // before any move is "no catch" at once. The turns alternate between the servers
    // and come slower than the bot's rate limit, so that no verdict waits in its outbox.
    void measureOneByOne()
    {
        std::vector<double> oneByOne[kServers];
        std::vector<double> quietPings[kServers];
        std::size_t next = 0;
        std::size_t answered = 0;
        Clock::time_point turn = Clock::now();
        pumpUntil(
            everyone_,
            [&](std::size_t client, RawClient::Line const& line) {
                Trainee* const trainee = traineeOf(client);
                if (!trainee)
                    return;
                Parsed const parsed = parse(line.text);
                if (trainee->ping && parsed.command == "PONG" && parsed.text == trainee->ping->first) {
                    quietPings[trainee->server].push_back(microseconds(line.arrived - trainee->ping->second));
                    trainee->ping.reset();
                    ++answered;
                } else if (trainee->caught && parsed.nick == kBot && parsed.text == kNoCatch) {
                    oneByOne[trainee->server].push_back(microseconds(line.arrived - *trainee->caught));
                    trainee->caught.reset();
                    std::string const token = trainee->nick + "-" + std::to_string(trainee->pings++);
                    trainee->ping = {token, trainee->client->send("PING :" + token)};
                }
            },
            [&] {
                if (next < trainees_.size() && Clock::now() >= turn) {
                    Trainee& trainee = trainees_[next % kServers * kTraineesEach + next / kServers];
                    trainee.caught = trainee.client->send("PRIVMSG " + trainee.channel + " :" + kCatch);
                    ++next;
                    turn += kOneByOneSpacing;
                }
                return answered == trainees_.size();
            },
            Clock::now() + kWait, "the verdicts one at a time");
        oneByOneLess_ = lessRoundTrip(oneByOne, quietPings);
        quietPings_ = together(quietPings);
    }

    // The pages of the playing channels, asked for in turn at a steady 200 a second
    // until `playTo`.
    void askForPages(Clock::time_point playTo, std::vector<double>& pageTimes, std::atomic<int>& pagesFailed)
    {
        auto next = std::chrono::steady_clock::now();
        for (std::size_t at = 0; Clock::now() < playTo; ++at) {
            Trainee const& trainee = trainees_[at % trainees_.size()];
            std::string const path = "/127.0.0.1%3A" + std::to_string(servers_[trainee.server].port()) + "/%23" +
                trainee.channel.substr(1) + "/";
            std::optional<bench::HttpAnswer> const answer = bench::httpGet(webPort_, path);
            if (answer && answer->status == 200)
                pageTimes.push_back(microseconds(answer->took));
            else
                ++pagesFailed;
            next += std::chrono::milliseconds(5);
            std::this_thread::sleep_until(next);
        }
    }

    // What a trainee hears while every channel plays: its PONG, its verdict, and the
    // wisket's moves, which it follows, catching after three.
    void heardWhilePlaying(Trainee& trainee, RawClient::Line const& line, Clock::time_point playTo)
    {
        Parsed const parsed = parse(line.text);
        if (trainee.ping && parsed.command == "PONG" && parsed.text == trainee.ping->first) {
            pings_[trainee.server].push_back(microseconds(line.arrived - trainee.ping->second));
            trainee.ping.reset();
            return;
        }
        if (parsed.nick != kBot || parsed.command != "PRIVMSG" || parsed.target != trainee.channel)
            return;
        if (trainee.caught && (parsed.text == kCaught || parsed.text == kNoCatch)) {
            verdicts_[trainee.server].push_back(microseconds(line.arrived - *trainee.caught));
            trainee.caught.reset();
            trainee.followed = 0;
            // A catch stops the wisket: the trainee plays on.
            if (parsed.text == kCaught && line.arrived < playTo)
                trainee.say("!start");
            return;
        }
        if (!parsed.text.starts_with("(Wisket)"))
            return;
        ++trainee.moves;
        if (trainee.caught || line.arrived >= playTo)
            return;
        trainee.say(parsed.text.substr(std::string("(Wisket)").size()));
        if (++trainee.followed == 3) {
            trainee.caught = trainee.client->send("PRIVMSG " + trainee.channel + " :" + kCatch);
            ++catches_;
        }
    }

    // Between the lines: a verdict that has waited too long is lost, and each trainee
    // pings its server now and then. Done once play is over and nothing waits.
    bool playedOut(Clock::time_point playTo)
    {
        Clock::time_point const now = Clock::now();
        for (Trainee& trainee : trainees_) {
            if (trainee.caught && now - *trainee.caught > kVerdictWait) {
                ++lost_;
                trainee.caught.reset();
                trainee.followed = 0;
            }
            if (!trainee.ping && now < playTo && now >= trainee.nextPing) {
                std::string const token = trainee.nick + "-" + std::to_string(trainee.pings++);
                trainee.ping = {token, trainee.client->send("PING :" + token)};
                trainee.nextPing += kPingSpacing;
            }
        }
        if (now < playTo)
            return false;
        return std::none_of(trainees_.begin(), trainees_.end(), [](Trainee const& t) { return t.caught || t.ping; });
    }

    // Every channel plays at once, and each trainee pings its server now and then.
    void play(int playSeconds)
    {
        // What the bot says in all the channels, as the watchers see it.
        int said = 0;
        for (Trainee& trainee : trainees_)
            trainee.say("!start");
        Clock::time_point const playFrom = Clock::now();
        Clock::time_point const playTo = playFrom + seconds(playSeconds);
        std::vector<double> pageTimes;
        std::atomic<int> pagesFailed = 0;
        std::thread asking;
        if (web_)
            asking = std::thread([&] { askForPages(playTo, pageTimes, pagesFailed); });
        for (std::size_t i = 0; i < trainees_.size(); ++i)
            trainees_[i].nextPing = playFrom + kPingSpacing * static_cast<int>(i) / static_cast<int>(trainees_.size());
        pumpUntil(
            everyone_,
            [&](std::size_t client, RawClient::Line const& line) {
                if (Trainee* const trainee = traineeOf(client)) {
                    heardWhilePlaying(*trainee, line, playTo);
                    return;
                }
                Parsed const parsed = parse(line.text);
                if (parsed.nick == kBot && parsed.command == "PRIVMSG" && line.arrived < playTo)
                    ++said;
            },
            [&] { return playedOut(playTo); }, playTo + kVerdictWait + seconds(10), "the last verdicts and PONGs");
        bench::ProcSample const atEnd = sampleOf(host_);
        if (asking.joinable()) {
            asking.join();
            bench::printSamples("host_web_page_us", pageTimes);
            bench::printSamples("host_web_pages_per_second", {static_cast<double>(pageTimes.size()) / playSeconds});
            bench::printSamples("host_web_pages_failed", {static_cast<double>(pagesFailed)});
        }
        printPlayed(atEnd, std::chrono::duration<double>(playTo - playFrom).count(), said);
    }

    void printPlayed(bench::ProcSample const& atEnd, double played, int said)
    {
        int moves = 0;
        for (Trainee const& trainee : trainees_)
            moves += trainee.moves;
        double const possible =
            played * static_cast<double>(trainees_.size()) * 1000.0 / static_cast<double>(kShortestDelay.count());
        bench::printSamples("host_peak_kib", {static_cast<double>(atEnd.peakKiB)});
        bench::printSamples("host_played_kib",
            {static_cast<double>(atEnd.peakKiB - idleTo_.residentKiB) / static_cast<double>(trainees_.size())});
        bench::printSamples("host_one_by_one_us", oneByOneLess_);
        bench::printSamples("host_one_by_one_ping_us", quietPings_);
        bench::printSamples("host_verdict_us", lessRoundTrip(verdicts_, pings_));
        bench::printSamples("host_ping_us", together(pings_));
        bench::printSamples("host_catches", {static_cast<double>(catches_)});
        bench::printSamples("host_lost", {static_cast<double>(lost_)});
        bench::printSamples("host_moves", {static_cast<double>(moves) / possible});
        bench::printSamples("host_said_per_second", {static_cast<double>(said) / played / kServers});
    }

    void stopHost()
    {
        host_.terminate();
        if (!host_.waitForFinished(5000)) {
            host_.kill();
            fail("drillhost did not end on SIGTERM");
        }
    }

    char const* drillhost_;
    bool exempt_;
    bool web_;
    std::array<net::testing::IrcServer, kServers> servers_;
    std::vector<std::unique_ptr<RawClient>> watchers_;
    std::vector<RawClient*> watching_;
    QTemporaryDir home_;
    std::uint16_t webPort_ = 0;
    QProcess host_;
    bench::ProcSample idleTo_{};
    std::vector<Trainee> trainees_;
    // The watchers, then the trainees.
    std::vector<RawClient*> everyone_;
    std::vector<double> oneByOneLess_;
    std::vector<double> quietPings_;
    std::vector<double> verdicts_[kServers];
    std::vector<double> pings_[kServers];
    int catches_ = 0;
    int lost_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_host DRILLHOST [idle seconds] [play seconds] [exempt [web]]\n");
        return 2;
    }
    try {
        HostBench bench(
            argv[1], argc > 4 && std::string(argv[4]) == "exempt", argc > 5 && std::string(argv[5]) == "web");
        return bench.run(argc > 2 ? std::max(1, std::atoi(argv[2])) : 30, argc > 3 ? std::atoi(argv[3]) : 60);
    } catch (std::exception const& error) {
        std::fprintf(stderr, "bench_host: %s\n", error.what());
        return 1;
    }
}
