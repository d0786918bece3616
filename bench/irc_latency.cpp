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

#include "stats.h"
#include "testing/irc_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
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

// The trainee: raw lines over a blocking loopback socket, each line read with the
// time its bytes arrived.
class Trainee {
public:
    explicit Trainee(std::uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int const on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0)
            fail("the trainee cannot connect to the server");
    }
    ~Trainee() { close(fd_); }
    Trainee(Trainee const&) = delete;
    Trainee& operator=(Trainee const&) = delete;

    // Returns the moment just before the bytes went out.
    Clock::time_point send(std::string const& line)
    {
        std::string const bytes = line + "\r\n";
        Clock::time_point const at = Clock::now();
        if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
            fail("the trainee cannot send");
        return at;
    }

    // Reads until a line passes `test` and returns when its bytes arrived; the server's
    // own pings are answered on the way.
    Clock::time_point waitFor(std::function<bool(std::string const&)> const& test, std::string const& what)
    {
        Clock::time_point const deadline = Clock::now() + kWait;
        for (;;) {
            for (std::size_t end = pending_.find("\r\n"); end != std::string::npos; end = pending_.find("\r\n")) {
                std::string const line = pending_.substr(0, end);
                pending_.erase(0, end + 2);
                if (line.starts_with("PING "))
                    send("PONG " + line.substr(5));
                else if (test(line))
                    return arrived_;
            }
            auto const left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            pollfd ready{fd_, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
                fail("the trainee waited in vain for " + what);
            char buffer[4096];
            ssize_t const got = recv(fd_, buffer, sizeof buffer, 0);
            arrived_ = Clock::now();
            if (got <= 0)
                fail("the server closed the trainee's connection while it waited for " + what);
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    Clock::time_point waitForNumeric(std::string const& code)
    {
        return waitFor([&](std::string const& line) { return line.find(" " + code + " ") != std::string::npos; },
            "the reply " + code);
    }

    // Until `text` is said to the channel by someone else.
    Clock::time_point waitForMessage(std::string const& text)
    {
        std::string const ending = std::string(" PRIVMSG ") + kChannel + " :" + text;
        return waitFor(
            [&](std::string const& line) {
                return !line.starts_with(std::string(":") + kNick + "!") && line.ends_with(ending);
            },
            "\"" + text + "\"");
    }

private:
    int fd_ = -1;
    std::string pending_;
    Clock::time_point arrived_;
};

double microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        fail("usage: bench_irc_latency PROGRAM [attempts]");
    int const attempts = argc > 2 ? std::atoi(argv[2]) : 40;
    // The first attempts warm the caches and are left out.
    int const warmUp = 5;

    net::testing::IrcServer server;
    if (!server.start())
        fail(server.error());
    Trainee trainee(server.port());
    trainee.send(std::string("NICK ") + kNick);
    trainee.send("USER trainee 0 * :Trainee");
    trainee.waitForNumeric("001");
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
    trainee.waitForMessage(kBanner);

    std::vector<double> verdicts;
    std::vector<double> pings;
    Clock::time_point next = Clock::now() + kSpacing;
    for (int attempt = 0; attempt < warmUp + attempts; ++attempt) {
        std::this_thread::sleep_until(next);
        Clock::time_point const said = trainee.send(std::string("PRIVMSG ") + kChannel + " :" + kMove);
        Clock::time_point const answered = trainee.waitForMessage(kVerdict);
        std::this_thread::sleep_until(next + kSpacing / 2);
        std::string const token = "bench" + std::to_string(attempt);
        Clock::time_point const pinged = trainee.send("PING :" + token);
        Clock::time_point const ponged = trainee.waitFor(
            [&](std::string const& line) {
                return line.find(" PONG ") != std::string::npos && line.ends_with(":" + token);
            },
            "the server's PONG");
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
