// Channel verdict latency: a program joined to a channel of its own ngIRCd on
// loopback as the scripted player, and a trainee on a plain socket in the same
// channel under the nickname box's default text. The trainee says a move that the
// drill answers at once and times it until the bot's verdict line arrives; beside it,
// the trainee's own PING to the same server, whose median round trip, the network's
// share, is taken off every verdict. The attempts are spaced wider than the bot's
// rate limit, so that no verdict waits in its outbox.
//
// Usage: bench_irc_latency PROGRAM [attempts]. PROGRAM is orbhunt's executable; it
// runs offscreen, with --no-record and its data, configuration and state in a
// temporary folder. Prints two lines as bench_latency does, in microseconds:
// "channel" for the verdicts less the median round trip, and "ping" for the round
// trips themselves.

#include "raw_client.h"
#include "stats.h"
#include "testing/irc_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using std::chrono::milliseconds;

constexpr char const* kChannel = "#practice";
// The practice window's nickname box holds this until the host changes it.
constexpr char const* kNick = "NickName";
constexpr char const* kMove = "::catches::";
constexpr char const* kVerdict = "------ NO CATCH ------";
constexpr char const* kBanner = "------ Welcome To Orbhunt Created By Qorvane -------";
// Wider than the bot's rate limit of one line every 300 ms after its burst.
constexpr milliseconds kSpacing(350);
constexpr milliseconds kWait(10'000);

[[noreturn]] void fail(std::string const& message)
{
    std::fprintf(stderr, "bench_irc_latency: %s\n", message.c_str());
    std::exit(1);
}

// Until `text` is said to the channel by someone else.
Clock::time_point waitForMessage(bench::RawClient& trainee, std::string const& text)
{
    std::string const ending = std::string(" PRIVMSG ") + kChannel + " :" + text;
    return trainee.waitFor(
        [&](std::string const& line) {
            return !line.starts_with(std::string(":") + kNick + "!") && line.ends_with(ending);
        },
        "\"" + text + "\"", kWait);
}

double microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

int measure(int argc, char** argv)
{
    if (argc < 2)
        fail("usage: bench_irc_latency PROGRAM [attempts]");
    int const attempts = argc > 2 ? std::atoi(argv[2]) : 40;
    // The first attempts warm the caches and are left out.
    int const warmUp = 5;

    net::testing::IrcServer server;
    if (!server.start())
        fail(server.error());
    bench::RawClient trainee(server.port());
    trainee.logIn(kNick);
    trainee.send(std::string("JOIN ") + kChannel);
    trainee.waitForNumeric("366");

    QTemporaryDir home;
    if (!home.isValid())
        fail("no temporary folder");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_STATE_HOME", home.filePath("state"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(
        QString::fromLocal8Bit(argv[1]), {"--no-record", "--channel", QString::fromStdString(server.url(kChannel))});
    if (!program.waitForStarted())
        fail("cannot start " + std::string(argv[1]));
    // The bot says the banner once it has joined.
    waitForMessage(trainee, kBanner);

    std::vector<double> verdicts;
    std::vector<double> pings;
    Clock::time_point next = Clock::now() + kSpacing;
    for (int attempt = 0; attempt < warmUp + attempts; ++attempt) {
        std::this_thread::sleep_until(next);
        Clock::time_point const said = trainee.send(std::string("PRIVMSG ") + kChannel + " :" + kMove);
        Clock::time_point const answered = waitForMessage(trainee, kVerdict);
        std::this_thread::sleep_until(next + kSpacing / 2);
        std::string const token = "bench" + std::to_string(attempt);
        Clock::time_point const pinged = trainee.send("PING :" + token);
        Clock::time_point const ponged = trainee.waitFor(
            [&](std::string const& line) {
                return line.find(" PONG ") != std::string::npos && line.ends_with(":" + token);
            },
            "the server's PONG", kWait);
        if (attempt >= warmUp) {
            verdicts.push_back(microseconds(answered - said));
            pings.push_back(microseconds(ponged - pinged));
        }
        next += kSpacing;
    }

    double const roundTrip = bench::median(pings);
    for (double& verdict : verdicts)
        verdict -= roundTrip;
    bench::printSamples("channel", verdicts);
    bench::printSamples("ping", pings);

    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    try {
        return measure(argc, argv);
    } catch (std::exception const& error) {
        fail(error.what());
    }
}
