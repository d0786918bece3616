// Runs every benchmark of the suite and prints one table, program by program beside
// the floor (a bare Qt Widgets window with one focused line edit). Exits with 1 when
// a figure misses its goal and with 2 when a measurement could not be made.
//
// The programs, the floor and the helpers sit beside this executable; what the
// programs and helpers print on standard error goes to bench.log in the build folder.

#include "instructions.h"
#include "proc.h"
#include "stats.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Each helper or program is started by spawn, has its output gathered by readAll and is reaped by
// finish; run chains the three for helpers that work alone, while the start-up, idle and delay
// parts call them separately because they time or overlap their children. parseSamples turns
// helper output into maps that main keeps until the end, when rows are built, judged and printed
// in one go. The measurements therefore come first and the table last. binDir and logPath must be
// set before the first spawn, and `running` must name the live children so that fail can end them.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::ProcSample;
using bench::sampleProcess;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Both the name in the table and the key in the start-up and idle maps; binaryOf turns it into the
// real executable name, bench_floor.
constexpr char const* kFloor = "floor";
// A key in atStart and atEnd only. The bot is not in `everyone`, so it has idle figures but no
// start-up figure.
constexpr char const* kIrcBot = "irc bot";

// Set at the top of main, before anything is spawned; path() and logPath both build on it.
fs::path binDir;
fs::path logPath;
// The children still running, which a failure ends.
std::set<pid_t> running;

// Exits with 2, so that a measurement that could not be made stays distinct from a missed goal,
// which main reports as 1.
[[noreturn]] void fail(std::string const& message)
{
    // std::exit runs no destructors of main's locals, and a Child has none that would end its
    // process, so the children have to be ended here or they would outlive the runner.
    for (pid_t pid : running) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::fprintf(stderr, "practice bench: %s (details in %s)\n", message.c_str(), logPath.c_str());
    std::exit(2);
}

// A child process whose standard output the runner reads.
struct Child {
    pid_t pid = -1;
    // The read end of the child's output pipe. -1 means that it is closed: readAll sets that at
    // the end of output, and callers take it as the sign that the child finished printing before
    // the deadline.
    int out = -1;
    // On the steady clock, which start-up times and the idle sampling offsets are counted from.
    Clock::time_point started;
    std::string output;
};

Child spawn(std::vector<std::string> const& args, std::vector<std::string> const& extraEnv = {})
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        fail("no pipe");
    int const log = open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // Qt's offscreen platform, unless the caller names another.
    std::vector<std::string> set = extraEnv;
    if (std::none_of(
            set.begin(), set.end(), [](std::string const& mine) { return mine.starts_with("QT_QPA_PLATFORM="); }))
        set.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view const current = *entry;
        bool const replaced = std::any_of(set.begin(), set.end(), [&](std::string const& mine) {
            return current.substr(0, mine.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
        });
        if (!replaced)
            env.emplace_back(current);
    }
    env.insert(env.end(), set.begin(), set.end());
    std::vector<char*> argv;
    for (std::string const& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string const& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    Child child;
    child.started = Clock::now();
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        fail("cannot start " + args[0]);
    running.insert(child.pid);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    close(log);
    child.out = pipeFds[0];
    return child;
}

// Reads the children's output until each has closed it or the deadline passes.
void readAll(std::vector<Child*> const& children, Clock::time_point deadline)
{
    // The poll set is rebuilt on each pass, since children finish at different times. `open` runs
    // parallel to `fds`, so index i means the same child in both. At the deadline the function
    // just returns, leaving `out` open for children that were not done.
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Child*> open;
        for (Child* child : children)
            if (child->out >= 0) {
                fds.push_back({child->out, POLLIN, 0});
                open.push_back(child);
            }
        if (fds.empty())
            return;
        // The cast cuts to whole milliseconds, so less than one millisecond left counts as the
        // deadline passed.
        auto const left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        // Covers both a timeout and a poll interrupted by a signal; the next pass works out the
        // time left again and returns if there is none.
        if (poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0)
            continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Any event counts, not just POLLIN: a pipe whose writer has gone may report only
            // POLLHUP, and it still has to be read to find its end.
            if (!fds[i].revents)
                continue;
            // One read per pass is enough. Whatever does not fit stays in the pipe and makes the
            // next poll return at once.
            char buffer[4096];
            ssize_t const got = read(open[i]->out, buffer, sizeof buffer);
            if (got > 0) {
                open[i]->output.append(buffer, static_cast<std::size_t>(got));
            } else {
                // Zero is the end of the output; an error is treated the same way, so that a
                // broken pipe cannot keep the loop going.
                close(open[i]->out);
                open[i]->out = -1;
            }
        }
    }
}

// Waits up to `grace` for a child to exit by itself, then ends it; tells whether it
// exited by itself with 0.
bool finish(Child& child, milliseconds grace = milliseconds(5000))
{
    // Sets `out` to -1 whether or not the child was done, so a caller that wants to know if the
    // output ended has to look at it before calling finish.
    if (child.out >= 0) {
        close(child.out);
        child.out = -1;
    }
    // Taken out before the wait: once a pid is reaped the system may give it to another process,
    // which fail must not signal.
    running.erase(child.pid);
    int status = 0;
    Clock::time_point const deadline = Clock::now() + grace;
    // The body runs at least once, so even a grace of 0, as the idle programs get, checks for an
    // exit and sleeps 5 ms before the kill.
    do {
        if (waitpid(child.pid, &status, WNOHANG) == child.pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(milliseconds(5));
    } while (Clock::now() < deadline);
    kill(child.pid, SIGKILL);
    // Blocks until the killed child is reaped, so that no zombie is left behind. The result is
    // false whatever the status says, because the child did not end by itself.
    waitpid(child.pid, &status, 0);
    return false;
}

// For helpers that run alone: returns their whole output, or ends the run if they exit with
// anything but 0 or are still printing after `limit`.
std::string run(std::vector<std::string> const& args, seconds limit)
{
    Child child = spawn(args);
    readAll({&child}, Clock::now() + limit);
    // Read before finish, which resets `out`.
    bool const closed = child.out < 0;
    // finish comes first in the condition so that the child is always reaped, even when its output
    // was cut off at the limit.
    if (!finish(child) || !closed)
        fail(args[0] + " failed");
    return child.output;
}

std::string path(std::string const& name)
{
    return (binDir / name).string();
}

// An X server of the runner's own, Xvfb, for the rows measured on a real display, as
// the screen reader's desktop starts it: it writes the number of the display it took
// once it is ready. Empty when there is no Xvfb or it did not start.
struct XServer {
    Child child;
    std::string display;
};

std::optional<XServer> startXServer()
{
    std::string found;
    std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string folder; found.empty() && std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/Xvfb").c_str(), X_OK) == 0)
            found = folder + "/Xvfb";
    if (found.empty())
        return std::nullopt;
    XServer server{
        spawn({found, "-displayfd", "1", "-screen", "0", "1280x800x24", "-dpi", "96", "-nolisten", "tcp", "-noreset"})};
    Child& child = server.child;
    Clock::time_point const deadline = Clock::now() + seconds(20);
    while (child.output.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd ready{child.out, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[64];
        ssize_t const got = read(child.out, buffer, sizeof buffer);
        if (got <= 0)
            break;
        child.output.append(buffer, static_cast<std::size_t>(got));
    }
    std::size_t const end = child.output.find('\n');
    if (end == std::string::npos || end == 0) {
        kill(child.pid, SIGTERM);
        finish(child);
        return std::nullopt;
    }
    server.display = ":" + child.output.substr(0, end);
    return server;
}

// Lines of "name count median largest sample..." as the helpers print them.
std::map<std::string, std::vector<double>> parseSamples(std::string const& output)
{
    // For example "ping 2 41.5 43 40 43" gives samples["ping"] = {40, 43}: the count, the median
    // and the largest are read only to be stepped over, and callers work them out again from the
    // samples.
    std::map<std::string, std::vector<double>> samples;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        std::size_t count = 0;
        double ignored = 0;
        // Skips lines that do not begin with a word and three numbers, so other text among the
        // output does no harm.
        if (!(fields >> name >> count >> ignored >> ignored))
            continue;
        // Creates the entry even when no samples follow, which is why callers that take the first
        // value check for an empty vector as well as a missing name. A name that comes twice
        // gathers the samples of both lines.
        std::vector<double>& values = samples[name];
        double value = 0;
        while (fields >> value)
            values.push_back(value);
    }
    return samples;
}

// --- the table ---

enum class Verdict { None, Met, Missed };

// Cells are finished text, and an empty one prints as blank. Rows without a goal leave out the
// trailing members and keep Verdict::None, so they can never fail the run.
struct Row {
    std::string program;
    std::string figure;
    std::string value;
    // What the value is compared with, which is not always the floor program: the recording row
    // puts the latency without recording here, and the delay rows put a plain timer.
    std::string floor;
    // A quotient from ratioOf, or a signed difference where the goal is an allowance on top, as
    // with peak memory.
    std::string ratio;
    std::string goal;
    Verdict verdict = Verdict::None;
};

// The pattern must take exactly one double. Text beyond 63 characters would be cut off.
std::string format(char const* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The floor can well be 0, for instance when it used no measurable CPU time; a dash then stands in
// for the division. 12 against 10 gives "1.20".
std::string ratioOf(double value, double floor)
{
    return floor > 0 ? format("%.2f", value / floor) : "-";
}

Verdict judge(bool met)
{
    return met ? Verdict::Met : Verdict::Missed;
}

// Goes over the rows twice, first for the column widths and then to print, so it needs the
// complete table.
void printTable(std::vector<Row> const& rows)
{
    // Starts from the lengths of the headings, "program" being 7 and "goal" 4, so that short cells
    // do not make a column narrower than its title. The verdict comes last and needs no width.
    std::size_t widths[6] = {7, 6, 5, 5, 5, 4};
    for (Row const& row : rows) {
        std::string const* cells[6] = {&row.program, &row.figure, &row.value, &row.floor, &row.ratio, &row.goal};
        for (int i = 0; i < 6; ++i)
            widths[i] = std::max(widths[i], cells[i]->size());
    }
    auto line = [&](std::string const& program, std::string const& figure, std::string const& value,
                    std::string const& floor, std::string const& ratio, std::string const& goal,
                    std::string const& verdict) {
        std::printf("%-*s  %-*s  %*s  %*s  %*s  %-*s  %s\n", static_cast<int>(widths[0]), program.c_str(),
            static_cast<int>(widths[1]), figure.c_str(), static_cast<int>(widths[2]), value.c_str(),
            static_cast<int>(widths[3]), floor.c_str(), static_cast<int>(widths[4]), ratio.c_str(),
            static_cast<int>(widths[5]), goal.c_str(), verdict.c_str());
    };
    line("program", "figure", "value", "floor", "ratio", "goal", "");
    std::string previous;
    for (Row const& row : rows) {
        // Grouping looks only at the row before, so all rows of a program must stand together;
        // otherwise its name would be printed again.
        if (row.program != previous && !previous.empty())
            std::printf("\n");
        line(row.program == previous ? "" : row.program, row.figure, row.value, row.floor, row.ratio, row.goal,
            row.verdict == Verdict::Met          ? "met"
                : row.verdict == Verdict::Missed ? "MISSED"
                                                 : "");
        previous = row.program;
    }
}

struct Program {
    std::string name;
    int shortestMs = 0;
    int longestMs = 0;

    // The periods whose accuracy is measured: none for a drill without delay options.
    std::vector<int> measuredDelays() const
    {
        return shortestMs > 0 ? std::vector<int>{shortestMs, longestMs} : std::vector<int>{};
    }
};

// A period of 1500 ms gives 195,000 / 1500 = 130 countdowns; one of 30,000 ms would give 6 and is
// raised to 30. `ms` must not be 0. Periods above 6500 ms take longer than 195 s in all, which the
// time limit on reading the probes has to allow for.
int countdownsFor(int ms)
{
    // At least 30 countdowns, and as many as fit into the time of the longest period.
    return std::max(30, 195'000 / ms);
}

// perf where it can count this machine's instructions with the start-up hook
// preloaded, as the programs are counted, else callgrind where valgrind is installed.
std::optional<bench::InstructionCounter> instructionCounter(fs::path const& folder)
{
    std::optional<std::string> const perf = bench::findOnPath("perf");
    std::optional<std::string> const trueProgram = bench::findOnPath("true");
    if (perf && trueProgram) {
        bench::InstructionCounter const counter{bench::CounterKind::Perf, *perf};
        fs::path const output = folder / "probe";
        Child child = spawn(counter.command(*trueProgram, output), {"LD_PRELOAD=" PRACTICE_BENCH_HOOK});
        readAll({&child}, Clock::now() + seconds(20));
        if (finish(child) && counter.read(output))
            return counter;
    }
    if (std::optional<std::string> const valgrind = bench::findOnPath("valgrind"))
        return bench::InstructionCounter{bench::CounterKind::Callgrind, *valgrind};
    return std::nullopt;
}

using Samples = std::map<std::string, std::vector<double>>;

// What scorebook's showing a record took: from start to painted, its peak, and the
// same on an X server.
struct Shown {
    std::vector<double> ms;
    std::vector<double> peakMiB;
    std::vector<double> onX;
};

// What every step measured, for the table.
struct Measured {
    std::vector<Program> programs;
    // The floor and every program.
    std::vector<std::string> everyone;
    bool orbhunt = false;
    bool hosting = false;
    std::map<std::string, double> settleNs;
    Samples latency;
    Samples recordedLatency;
    Samples channelLatency;
    Samples host;
    Samples limitedHost;
    Samples webHost;
    Samples page;
    // The record on PostgreSQL, where the machine has a server to start.
    bool withPostgres = false;
    Samples postgres;
    std::vector<double> speech;
    std::string speechUnavailable;
    Samples startupMs;
    Samples startupInstructions;
    std::optional<bench::InstructionCounter> counter;
    Shown shown100k;
    Shown shown1m;
    std::map<std::string, ProcSample> atStart;
    std::map<std::string, ProcSample> atEnd;
    Samples lateness;
};

std::string binaryOf(std::string const& name)
{
    return path(name == kFloor ? "bench_floor" : name);
}

void findPrograms(Measured& m)
{
    std::istringstream list(run({path("bench_delay"), "--list"}, seconds(10)));
    Program program;
    while (list >> program.name >> program.shortestMs >> program.longestMs)
        m.programs.push_back(program);
    if (m.programs.empty())
        fail("no program is in this build");
    m.everyone = {kFloor};
    std::string names;
    for (Program const& each : m.programs) {
        names += " " + each.name;
        m.everyone.push_back(each.name);
    }
    m.orbhunt =
        std::any_of(m.programs.begin(), m.programs.end(), [](Program const& each) { return each.name == "orbhunt"; });
    m.hosting = m.orbhunt && fs::exists(path("drillhost"));
    std::printf("practice bench: measuring%s beside the floor; this takes about eight minutes\n", names.c_str());
}

void measureSettle(Measured& m)
{
    std::printf("practice bench: settle cost\n");
    std::string const json = run({path("bench_settle"), "--benchmark_format=json", "--benchmark_repetitions=5",
                                     "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"},
        seconds(300));
    QJsonDocument const document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    for (QJsonValue const entry : document.object().value("benchmarks").toArray()) {
        QJsonObject const benchmark = entry.toObject();
        if (benchmark["aggregate_name"].toString() != "median")
            continue;
        double scale = 1;
        QString const unit = benchmark["time_unit"].toString();
        if (unit == "us")
            scale = 1e3;
        else if (unit == "ms")
            scale = 1e6;
        m.settleNs[benchmark["run_name"].toString().toStdString()] = benchmark["real_time"].toDouble() * scale;
    }
}

void measureLatency(Measured& m)
{
    std::printf("practice bench: verdict latency\n");
    m.latency = parseSamples(run({path("bench_latency"), "300"}, seconds(300)));
    // The same with every attempt going into a practice record of its own.
    std::string folder = (fs::temp_directory_path() / "practice-bench-latency-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        fail("no temporary folder for the record");
    m.recordedLatency = parseSamples(run({path("bench_latency"), "300", "--record", folder}, seconds(300)));
    std::error_code error;
    fs::remove_all(folder, error);
}

// Verdict latency through a chat channel: orbhunt joined to a channel of its own
// ngIRCd, answering a trainee's plain socket client there.
void measureChannelLatency(Measured& m)
{
    if (!m.orbhunt)
        return;
    std::printf("practice bench: verdict latency through a channel\n");
    m.channelLatency = parseSamples(run({path("bench_irc_latency"), path("orbhunt"), "40"}, seconds(120)));
    if (!m.channelLatency.contains("channel") || !m.channelLatency.contains("ping"))
        fail("no verdict latency through a channel");
}

// Fails unless `samples` of `what` hold each figure.
void requireFigures(Samples& samples, std::initializer_list<char const*> figures, std::string const& what)
{
    for (char const* figure : figures)
        if (!samples.contains(figure) || samples[figure].empty())
            fail(std::string("no figure ") + figure + " of " + what);
}

// drillhost in 200 channels over two ngIRCd of its own, idle and then with orbhunt
// played in 50 of them; it runs alone, since its trainees load the machine. First
// with servers that exempt the bot from their flood limits and the bot's rate
// raised to match, where the goals apply; then both at their defaults, for what a
// flood-limited server gives.
void measureHost(Measured& m)
{
    if (!m.hosting)
        return;
    std::printf("practice bench: drillhost in 200 channels\n");
    m.host = parseSamples(run({path("bench_host"), path("drillhost"), "30", "45", "exempt"}, seconds(300)));
    requireFigures(m.host,
        {"host_joined_ms", "host_idle_wakeups", "host_idle_cpu_ms", "host_idle_rss_kib", "host_drill_kib",
            "host_peak_kib", "host_played_kib", "host_one_by_one_us", "host_lost", "host_catches"},
        "drillhost");
    // The same with the team page on, its pages asked for while the channels play.
    std::printf("practice bench: drillhost in 200 channels with the team page\n");
    m.webHost = parseSamples(run({path("bench_host"), path("drillhost"), "10", "45", "exempt", "web"}, seconds(300)));
    std::printf("practice bench: the team page of a million attempts\n");
    m.page = parseSamples(run({path("bench_page"), binDir.parent_path().string()}, seconds(600)));
    requireFigures(m.webHost, {"host_web_pages_per_second", "host_verdict_us", "host_idle_rss_kib"},
        "drillhost with the team page");
    requireFigures(m.page, {"page_channel_us", "page_channel_bytes"}, "the team page");
    std::printf("practice bench: drillhost in 200 channels, flood-limited servers\n");
    m.limitedHost = parseSamples(run({path("bench_host"), path("drillhost"), "1", "45"}, seconds(300)));
    requireFigures(
        m.limitedHost, {"host_joined_ms", "host_lost", "host_catches"}, "drillhost on flood-limited servers");
}

// The record on PostgreSQL, on a server of the bench's own: four hosts' writes at
// once, the team page of a channel of a million attempts and, with the host, a host
// killed to its channels joined by another.
void measurePostgres(Measured& m)
{
    m.withPostgres = fs::exists("/usr/lib/postgresql");
    if (!m.withPostgres)
        return;
    std::printf("practice bench: four hosts writing one record on PostgreSQL\n");
    m.postgres = parseSamples(run({path("bench_postgres"), "writes"}, seconds(300)));
    std::printf("practice bench: the team page of a million attempts on PostgreSQL\n");
    for (auto& [figure, samples] : parseSamples(run({path("bench_postgres"), "page"}, seconds(900))))
        m.postgres[figure] = samples;
    requireFigures(m.postgres,
        {"pg_writes_per_second", "pg_handover_median_us", "pg_handover_largest_us", "pg_page_channel_us",
            "pg_page_channel_bytes"},
        "the record on PostgreSQL");
    if (m.hosting) {
        std::printf("practice bench: a host killed, its channels joined by another\n");
        for (auto& [figure, samples] : parseSamples(run({path("bench_failover"), path("drillhost")}, seconds(180))))
            m.postgres[figure] = samples;
        requireFigures(m.postgres, {"failover_ms"}, "the hosts on PostgreSQL");
    }
}

// How soon Orca speaks orbhunt's lines, on a desktop of its own.
void measureSpeech([[maybe_unused]] Measured& m)
{
#ifdef PRACTICE_BENCH_SPEECH
    if (!m.orbhunt)
        return;
    std::printf("practice bench: lines spoken by the screen reader\n");
    std::string const output = run({path("bench_speech"), path("orbhunt")}, seconds(180));
    if (output.starts_with("unavailable "))
        m.speechUnavailable = output.substr(std::string("unavailable ").size());
    else if (auto samples = parseSamples(output); samples.contains("speech"))
        m.speech = samples["speech"];
    else
        fail("no speech delays");
#endif
}

// Start-up, round by round so that a change of the machine's load reaches every
// program alike; the first round warms the caches and is left out.
void measureStartup(Measured& m)
{
    std::printf("practice bench: start-up\n");
    int const startupRounds = 17;
    for (int round = 0; round < startupRounds; ++round) {
        for (std::string const& name : m.everyone) {
            Child child = spawn({binaryOf(name)}, {"LD_PRELOAD=" PRACTICE_BENCH_HOOK});
            readAll({&child}, Clock::now() + seconds(20));
            finish(child, milliseconds(2000));
            long long const shownNs = std::atoll(child.output.c_str());
            if (shownNs <= 0)
                fail(name + " did not show its window");
            double const ms = static_cast<double>(shownNs - child.started.time_since_epoch().count()) / 1e6;
            if (round > 0)
                m.startupMs[name].push_back(ms);
        }
    }
}

// The instructions from exec to the first paint, which the machine's load leaves
// as they are, where it changes the times above. callgrind counts the same each
// time, so three rounds do there.
void countStartupInstructions(Measured& m)
{
    std::string folder = (fs::temp_directory_path() / "practice-bench-count-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        fail("no temporary folder for the instruction counts");
    m.counter = instructionCounter(folder);
    if (m.counter) {
        std::printf("practice bench: start-up instructions, counted by %s\n", m.counter->name());
        int const rounds = m.counter->kind == bench::CounterKind::Perf ? 9 : 3;
        fs::path const output = fs::path(folder) / "count";
        for (int round = 0; round < rounds; ++round) {
            for (std::string const& name : m.everyone) {
                Child child = spawn(m.counter->command(binaryOf(name), output), {"LD_PRELOAD=" PRACTICE_BENCH_HOOK});
                readAll({&child}, Clock::now() + seconds(120));
                bool const ended = finish(child);
                if (!ended || std::atoll(child.output.c_str()) <= 0)
                    fail(name + " did not show its window under " + m.counter->name());
                std::optional<double> const count = m.counter->read(output);
                if (!count)
                    fail(std::string(m.counter->name()) + " counted no instructions of " + name);
                m.startupInstructions[name].push_back(*count);
                fs::remove(output);
            }
        }
    }
    std::error_code error;
    fs::remove_all(folder, error);
}

// scorebook opening a made-up record of `attempts`, from process start until every
// page holds it and the window has been painted; also on the X server, turn about
// with the offscreen platform, when `onX`.
Shown showRecord(int attempts, std::string const& label, std::optional<XServer> const& xServer, bool onX)
{
    std::printf("practice bench: scorebook showing %s attempts\n", label.c_str());
    Shown shown;
    std::string folder = (fs::temp_directory_path() / "practice-bench-record-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        fail("no temporary folder for the record");
    fs::path const home = folder;
    run({path("record_sample"), (home / "data" / "practice-suite" / "record.sqlite3").string(),
            std::to_string(attempts)},
        seconds(600));
    std::vector<std::string> const env{"XDG_DATA_HOME=" + (home / "data").string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_STATE_HOME=" + (home / "state").string(),
        "LD_PRELOAD=" PRACTICE_SCOREBOOK_HOOK};
    std::vector<std::string> xEnv = env;
    if (onX && xServer)
        xEnv.insert(xEnv.end(), {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xServer->display});
    // The first round warms the caches and is left out.
    for (int round = 0; round < 9; ++round) {
        for (bool const x : {false, true}) {
            if (x && !(onX && xServer))
                continue;
            Child child = spawn({path("scorebook")}, x ? xEnv : env);
            readAll({&child}, Clock::now() + seconds(30));
            finish(child, milliseconds(2000));
            long long shownNs = 0;
            long peakKiB = 0;
            if (std::sscanf(child.output.c_str(), "%lld %ld", &shownNs, &peakKiB) != 2 || shownNs <= 0)
                fail(std::string("scorebook did not show the record") + (x ? " on Xvfb" : ""));
            if (round == 0)
                continue;
            double const ms = static_cast<double>(shownNs - child.started.time_since_epoch().count()) / 1e6;
            if (x) {
                shown.onX.push_back(ms);
            } else {
                shown.ms.push_back(ms);
                shown.peakMiB.push_back(static_cast<double>(peakKiB) / 1024.0);
            }
        }
    }
    std::error_code error;
    fs::remove_all(home, error);
    return shown;
}

// A record of 100,000 attempts, and one of a million, the million also on an X
// server.
void showRecords(Measured& m)
{
    std::optional<XServer> xServer = startXServer();
    m.shown100k = showRecord(100'000, "100,000", xServer, false);
    m.shown1m = showRecord(1'000'000, "1,000,000", xServer, true);
    if (xServer) {
        kill(xServer->child.pid, SIGTERM);
        finish(xServer->child);
    }
}

// The delay probes begin together once they have loaded, their countdowns spread
// over the shortest period so that no two of them fall due at the same moment.
std::map<std::string, Child> startDelayProbes(std::vector<Program> const& programs)
{
    std::map<std::string, Child> probes;
    std::vector<std::pair<std::string, std::vector<std::string>>> probeArgs;
    std::set<int> periods;
    for (Program const& program : programs)
        for (int ms : program.measuredDelays()) {
            periods.insert(ms);
            probeArgs.push_back({program.name + "/" + std::to_string(ms), {program.name, std::to_string(ms)}});
        }
    for (int ms : periods)
        probeArgs.push_back({"plain/" + std::to_string(ms), {"plain", std::to_string(ms)}});
    Clock::time_point const begin = Clock::now() + seconds(3);
    milliseconds const spread(periods.empty() ? 0 : *periods.begin() / static_cast<int>(probeArgs.size() + 1));
    for (std::size_t i = 0; i < probeArgs.size(); ++i) {
        auto const& [name, args] = probeArgs[i];
        int const ms = std::stoi(args[1]);
        auto const at = std::chrono::duration_cast<std::chrono::nanoseconds>(
            (begin + spread * static_cast<int>(i)).time_since_epoch());
        probes[name] = spawn(
            {path("bench_delay"), args[0], args[1], std::to_string(countdownsFor(ms)), std::to_string(at.count())});
    }
    return probes;
}

// The idle programs and the bot, each sampled 12 s and 22 s after it started.
void sampleIdle(Measured& m, std::map<std::string, Child>& idle, Child& ircBot)
{
    for (auto* samples : {&m.atStart, &m.atEnd}) {
        seconds const offset = samples == &m.atStart ? seconds(12) : seconds(22);
        for (auto& [name, child] : idle) {
            std::this_thread::sleep_until(child.started + offset);
            std::optional<ProcSample> const sample = sampleProcess(child.pid);
            if (!sample)
                fail(name + " ended while idle");
            (*samples)[name] = *sample;
        }
        std::this_thread::sleep_until(ircBot.started + offset);
        std::optional<ProcSample> const sample = sampleProcess(ircBot.pid);
        if (!sample)
            fail("the IRC bot ended while idle");
        (*samples)[kIrcBot] = *sample;
    }
    for (auto& [name, child] : idle)
        finish(child, milliseconds(0));
    kill(ircBot.pid, SIGTERM);
    if (!finish(ircBot))
        fail("the IRC bot did not end on SIGTERM");
}

// Idle cost and delay accuracy run side by side: the idle programs only sleep, and
// the delay probes start once the idle programs have loaded.
void measureIdleAndDelays(Measured& m)
{
    std::printf("practice bench: idle cost and delay accuracy\n");
    std::map<std::string, Child> idle;
    for (std::string const& name : m.everyone)
        idle[name] = spawn({binaryOf(name)});
    // A bot joined to a channel of its own ngIRCd; it ends with SIGTERM, which
    // stops the server too.
    Child ircBot = spawn({path("bench_irc_idle")});
    std::this_thread::sleep_for(seconds(3));
    std::map<std::string, Child> probes = startDelayProbes(m.programs);
    sampleIdle(m, idle, ircBot);

    std::vector<Child*> probeChildren;
    for (auto& [name, child] : probes)
        probeChildren.push_back(&child);
    readAll(probeChildren, Clock::now() + seconds(420));
    for (auto& [name, child] : probes) {
        bool const finished = child.out < 0;
        if (!finish(child) || !finished)
            fail("the delay probe " + name + " did not finish");
        for (auto& [key, values] : parseSamples(child.output))
            m.lateness[key] = values;
    }
}

// --- the rows ---

// The rows of the table, and whether any missed its goal.
struct Table {
    std::vector<Row> rows;
    bool missed = false;

    void add(Row row)
    {
        missed = missed || row.verdict == Verdict::Missed;
        rows.push_back(std::move(row));
    }
};

// The figures of a program or the floor, by its name.
struct Figures {
    Measured& m;

    double wakeups(std::string const& name) const
    {
        return static_cast<double>(m.atEnd[name].voluntarySwitches - m.atStart[name].voluntarySwitches) / 10.0;
    }
    double cpu(std::string const& name) const { return m.atEnd[name].cpuMs - m.atStart[name].cpuMs; }
    double peakMiB(std::string const& name) const { return static_cast<double>(m.atEnd[name].peakKiB) / 1024.0; }
    double startup(std::string const& name) const { return bench::median(m.startupMs[name]); }
    double instructions(std::string const& name) const { return bench::median(m.startupInstructions[name]); }
    std::string millions(std::string const& name) const { return format("%.1f M", instructions(name) / 1e6); }
    std::string instructionsFigure() const
    {
        return m.counter ? std::string("start-up instructions (") + m.counter->name() + ")" : "start-up instructions";
    }
};

// A verdict that never came is slower than any that did.
std::string shownLatency(double us)
{
    return std::isinf(us) ? std::string("lost") : format("%.3f ms", us / 1000);
}

std::vector<double> withLost(std::vector<double> verdicts, double lost)
{
    verdicts.insert(verdicts.end(), static_cast<std::size_t>(lost), std::numeric_limits<double>::infinity());
    return verdicts;
}

void floorRows(Table& table, Figures const& f)
{
    table.add({kFloor, "idle wake-ups per second", format("%.1f", f.wakeups(kFloor))});
    table.add({kFloor, "idle CPU, 12 s to 22 s", format("%.0f ms", f.cpu(kFloor))});
    table.add({kFloor, "start-up, median", format("%.1f ms", f.startup(kFloor))});
    table.add({kFloor, f.instructionsFigure(),
        f.m.counter ? f.millions(kFloor) : "not measured: neither perf nor valgrind works here"});
    table.add({kFloor, "peak memory (VmHWM)", format("%.1f MiB", f.peakMiB(kFloor))});
}

// How a program stands beside the floor while idle and starting.
void idleAndStartupRows(Table& table, Figures const& f, std::string const& name)
{
    // The wisket mover of orbhunt ticks at its default period while it rests.
    double const wakeGoal = name == "orbhunt" ? 0.3 + 0.5 : 0.3;
    table.add({name, "idle wake-ups per second", format("%.1f", f.wakeups(name)), format("%.1f", f.wakeups(kFloor)),
        ratioOf(f.wakeups(name), f.wakeups(kFloor)), format("<= %.1f", wakeGoal),
        judge(f.wakeups(name) <= wakeGoal + 1e-9)});
    table.add({name, "idle CPU, 12 s to 22 s", format("%.0f ms", f.cpu(name)), format("%.0f ms", f.cpu(kFloor)),
        ratioOf(f.cpu(name), f.cpu(kFloor)), "<= floor + 10 ms", judge(f.cpu(name) <= f.cpu(kFloor) + 10)});
    table.add({name, "start-up, median", format("%.1f ms", f.startup(name)), format("%.1f ms", f.startup(kFloor)),
        ratioOf(f.startup(name), f.startup(kFloor)), "<= 1.20 x floor",
        judge(f.startup(name) <= 1.2 * f.startup(kFloor))});
    if (f.m.counter)
        table.add({name, f.instructionsFigure(), f.millions(name), f.millions(kFloor),
            ratioOf(f.instructions(name), f.instructions(kFloor)), "<= 1.20 x floor",
            judge(f.instructions(name) <= 1.2 * f.instructions(kFloor))});
    table.add({name, "peak memory (VmHWM)", format("%.1f MiB", f.peakMiB(name)), format("%.1f MiB", f.peakMiB(kFloor)),
        format("%+.1f MiB", f.peakMiB(name) - f.peakMiB(kFloor)), "<= floor + 5 MiB",
        judge(f.peakMiB(name) <= f.peakMiB(kFloor) + 5)});
}

void latencyRows(Table& table, Measured& m, std::string const& name)
{
    auto const verdicts = m.latency.find(name);
    if (verdicts == m.latency.end())
        fail("no verdict latency for " + name);
    double const verdictMs = bench::median(verdicts->second) / 1000;
    table.add(
        {name, "verdict latency, median", format("%.3f ms", verdictMs), "", "", "< 0.5 ms", judge(verdictMs < 0.5)});
    table.add({name, "verdict latency, largest", format("%.3f ms", bench::largest(verdicts->second) / 1000)});
    auto const recorded = m.recordedLatency.find(name);
    if (recorded == m.recordedLatency.end())
        fail("no verdict latency with recording for " + name);
    double const recordedMs = bench::median(recorded->second) / 1000;
    table.add({name, "verdict latency recording, median", format("%.3f ms", recordedMs), format("%.3f ms", verdictMs),
        format("%+.3f ms", recordedMs - verdictMs), "< 0.5 ms", judge(recordedMs < 0.5)});
}

// orbhunt through a channel, and heard through the screen reader.
void orbhuntRows(Table& table, Measured& m)
{
    std::string const name = "orbhunt";
    // Less the trainee's PING round trip through the same server, which is the
    // network's share rather than the program's.
    std::vector<double> const& channel = m.channelLatency["channel"];
    std::vector<double> const& ping = m.channelLatency["ping"];
    double const channelMs = bench::median(channel) / 1000;
    table.add({name, "channel verdict latency, median", format("%.3f ms", channelMs), "", "", "< 1 ms",
        judge(channelMs < 1)});
    table.add({name, "channel verdict latency, largest", format("%.3f ms", bench::largest(channel) / 1000)});
    table.add({name, "channel PING round trip, median", format("%.3f ms", bench::median(ping) / 1000)});
#ifdef PRACTICE_BENCH_SPEECH
    // Orca's own speed is part of it, as it is of what a blind player hears.
    if (m.speechUnavailable.empty()) {
        double const slowestMs = bench::largest(m.speech) / 1000;
        table.add({name, "line posted to spoken, median", format("%.0f ms", bench::median(m.speech) / 1000)});
        table.add({name, "line posted to spoken, largest", format("%.0f ms", slowestMs), "", "", "<= 300 ms",
            judge(slowestMs <= 300)});
    } else {
        table.add({name, "line posted to spoken", "not measured: " + m.speechUnavailable});
    }
#endif
}

void delayAndSettleRows(Table& table, Measured& m, Program const& program)
{
    std::string const& name = program.name;
    for (int ms : program.measuredDelays()) {
        std::vector<double> const& drill = m.lateness[name + "/" + std::to_string(ms)];
        std::vector<double> const& plain = m.lateness["plain/" + std::to_string(ms)];
        double const medianMs = bench::median(drill) / 1000;
        double const worstMs = bench::largest(drill) / 1000;
        std::string const label = format("%g", ms / 1000.0) + " s";
        table.add({name, "delay " + label + ", median lateness", format("%.3f ms", medianMs),
            format("%.3f ms", bench::median(plain) / 1000), ratioOf(medianMs, bench::median(plain) / 1000), "< 1 ms",
            judge(medianMs < 1)});
        table.add({name, "delay " + label + ", worst of " + std::to_string(drill.size()), format("%.3f ms", worstMs),
            format("%.3f ms", bench::largest(plain) / 1000), ratioOf(worstMs, bench::largest(plain) / 1000), "< 5 ms",
            judge(worstMs < 5)});
    }
    for (char const* event : {"key", "enter"}) {
        auto const found = m.settleNs.find(std::string(event) + "/" + name);
        if (found == m.settleNs.end())
            fail("no settle cost for " + name);
        table.add({name, std::string("settle cost, ") + (event == std::string("key") ? "key press" : "Enter"),
            format("%.2f us", found->second / 1000), "", "", "< 5 us", judge(found->second < 5000)});
    }
}

void scorebookRows(Table& table, Measured const& m)
{
    table.add({"scorebook", "show 100,000 attempts, median", format("%.1f ms", bench::median(m.shown100k.ms)), "", "",
        "< 500 ms", judge(bench::median(m.shown100k.ms) < 500)});
    table.add({"scorebook", "show 100,000 attempts, largest", format("%.1f ms", bench::largest(m.shown100k.ms))});
    table.add({"scorebook", "show 1,000,000 attempts, median", format("%.1f ms", bench::median(m.shown1m.ms)), "", "",
        "< 300 ms", judge(bench::median(m.shown1m.ms) < 300)});
    table.add({"scorebook", "show 1,000,000 attempts, largest", format("%.1f ms", bench::largest(m.shown1m.ms))});
    if (m.shown1m.onX.empty()) {
        table.add({"scorebook", "show 1,000,000 attempts under Xvfb", "not measured: Xvfb did not start"});
    } else {
        table.add(
            {"scorebook", "show 1,000,000 attempts under Xvfb, median", format("%.1f ms", bench::median(m.shown1m.onX)),
                "", "", "< 300 ms", judge(bench::median(m.shown1m.onX) < 300)});
        table.add({"scorebook", "show 1,000,000 attempts under Xvfb, largest",
            format("%.1f ms", bench::largest(m.shown1m.onX))});
    }
    table.add({"scorebook", "show 1,000,000 attempts, peak memory (VmHWM)",
        format("%.1f MiB", bench::largest(m.shown1m.peakMiB)), "", "", "< 60 MiB",
        judge(bench::largest(m.shown1m.peakMiB) < 60)});
}

// A bot joined to a quiet channel wakes only for the server, which pings it once
// in two minutes, and for its own ping after a minute of silence.
void ircBotRows(Table& table, Figures const& f)
{
    table.add({kIrcBot, "idle wake-ups per second, joined", format("%.1f", f.wakeups(kIrcBot)),
        format("%.1f", f.wakeups(kFloor)), ratioOf(f.wakeups(kIrcBot), f.wakeups(kFloor)), "<= 0.3",
        judge(f.wakeups(kIrcBot) <= 0.3 + 1e-9)});
    table.add({kIrcBot, "idle CPU, 12 s to 22 s", format("%.0f ms", f.cpu(kIrcBot)), format("%.0f ms", f.cpu(kFloor)),
        ratioOf(f.cpu(kIrcBot), f.cpu(kFloor)), "<= floor + 10 ms", judge(f.cpu(kIrcBot) <= f.cpu(kFloor) + 10)});
}

constexpr char const* kHost = "drillhost";

// drillhost idle in 200 channels, and its memory with drills.
void hostIdleRows(Table& table, Samples& host)
{
    auto const one = [&](char const* figure) { return host[figure].front(); };
    table.add({kHost, "start to joined in 200 channels", format("%.1f s", one("host_joined_ms") / 1000)});
    // Left alone it wakes only for its keepalive PING to each server after 30 s
    // of silence and the answers.
    table.add({kHost, "idle wake-ups per second, 200 channels", format("%.2f", one("host_idle_wakeups")), "", "",
        "<= 0.3", judge(one("host_idle_wakeups") <= 0.3 + 1e-9)});
    table.add({kHost, "idle CPU over 30 s", format("%.0f ms", one("host_idle_cpu_ms")), "", "", "<= 10 ms",
        judge(one("host_idle_cpu_ms") <= 10)});
    double const idleMiB = one("host_idle_rss_kib") / 1024;
    double const hostPeakMiB = one("host_peak_kib") / 1024;
    table.add(
        {kHost, "resident memory idle (VmRSS)", format("%.1f MiB", idleMiB), "", "", "< 32 MiB", judge(idleMiB < 32)});
    table.add({kHost, "peak memory with 50 drills (VmHWM)", format("%.1f MiB", hostPeakMiB), "", "", "< 32 MiB",
        judge(hostPeakMiB < 32)});
    table.add({kHost, "memory per channel with a drill", format("%.1f KiB", one("host_drill_kib")), "", "", "< 64 KiB",
        judge(one("host_drill_kib") < 64)});
    // Once they have played, with every attempt recorded.
    table.add({kHost, "memory per channel with a drill, played and recorded",
        format("%.1f KiB", one("host_played_kib")), "", "", "< 16 KiB", judge(one("host_played_kib") < 16)});
}

// drillhost's verdicts, one channel at a time and with 50 playing.
void hostVerdictRows(Table& table, Samples& host)
{
    auto const one = [&](char const* figure) { return host[figure].front(); };
    std::vector<double> const& oneByOne = host["host_one_by_one_us"];
    table.add(
        {kHost, "verdict latency, one channel at a time, median", format("%.3f ms", bench::median(oneByOne) / 1000)});
    table.add(
        {kHost, "verdict latency, one channel at a time, largest", format("%.3f ms", bench::largest(oneByOne) / 1000),
            "", "", "< 5 ms", judge(!oneByOne.empty() && bench::largest(oneByOne) < 5000)});
    std::vector<double> const playing = withLost(host["host_verdict_us"], one("host_lost"));
    double const playingMedian = bench::median(playing);
    double const playingLargest = bench::largest(playing);
    table.add({kHost, "verdict latency, 50 channels playing, median", shownLatency(playingMedian), "", "", "< 1 ms",
        judge(!playing.empty() && playingMedian < 1000)});
    table.add({kHost, "verdict latency, 50 channels playing, largest", shownLatency(playingLargest), "", "", "< 10 ms",
        judge(!playing.empty() && playingLargest < 10'000)});
    table.add({kHost, "verdicts lost, 50 channels playing",
        format("%.0f", one("host_lost")) + " of " + format("%.0f", one("host_catches"))});
    if (host.contains("host_said_per_second"))
        table.add({kHost, "bot lines reaching each server's channels a second, playing",
            format("%.1f", one("host_said_per_second"))});
    if (host.contains("host_ping_us"))
        table.add({kHost, "PING round trip while playing, median",
            format("%.3f ms", bench::median(host["host_ping_us"]) / 1000)});
}

// The team page: its own pages, and the host with it on.
void teamPageRows(Table& table, Samples& page, Samples& webHost)
{
    std::vector<double> const& channelPage = page["page_channel_us"];
    table.add({kHost, "team page: a channel's page of 1,000,000 attempts, median",
        format("%.1f ms", bench::median(channelPage) / 1000), "", "", "< 50 ms",
        judge(bench::median(channelPage) < 50'000)});
    table.add({kHost, "team page: a channel's page, size", format("%.1f KB", page["page_channel_bytes"].front() / 1000),
        "", "", "< 100 KB", judge(page["page_channel_bytes"].front() < 100'000)});
    double const pagesPerSecond = webHost["host_web_pages_per_second"].front();
    table.add({kHost, "team page: pages a second held, 50 channels playing", format("%.0f", pagesPerSecond), "", "",
        ">= 200", judge(pagesPerSecond >= 200 - 1e-9)});
    std::vector<double> const webPlaying = withLost(webHost["host_verdict_us"], webHost["host_lost"].front());
    table.add(
        {kHost, "team page on: verdict latency, 50 channels playing, median", shownLatency(bench::median(webPlaying)),
            "", "", "< 1 ms", judge(!webPlaying.empty() && bench::median(webPlaying) < 1000)});
    table.add(
        {kHost, "team page on: verdict latency, 50 channels playing, largest", shownLatency(bench::largest(webPlaying)),
            "", "", "< 10 ms", judge(!webPlaying.empty() && bench::largest(webPlaying) < 10'000)});
    double const webMiB = webHost["host_idle_rss_kib"].front() / 1024;
    table.add({kHost, "team page on: resident memory idle, 200 channels", format("%.1f MiB", webMiB), "", "",
        "< 32 MiB", judge(webMiB < 32)});
}

// The same on servers that keep their flood limits, at the bot's default rate.
void floodLimitedRows(Table& table, Samples& limitedHost)
{
    auto const limited = [&](char const* figure) { return limitedHost[figure].front(); };
    std::vector<double> const limitedPlaying = withLost(limitedHost["host_verdict_us"], limited("host_lost"));
    table.add(
        {kHost, "flood-limited: start to joined in 200 channels", format("%.1f s", limited("host_joined_ms") / 1000)});
    table.add({kHost, "flood-limited: verdict latency, 50 channels playing, median",
        limitedPlaying.empty() ? std::string("none") : shownLatency(bench::median(limitedPlaying))});
    table.add({kHost, "flood-limited: verdicts lost, 50 channels playing",
        format("%.0f", limited("host_lost")) + " of " + format("%.0f", limited("host_catches"))});
}

void postgresRows(Table& table, Samples& postgres)
{
    constexpr char const* kRecord = "record on PostgreSQL";
    double const perSecond = postgres["pg_writes_per_second"].front();
    table.add({kRecord, "attempts written a second, four hosts at once", format("%.0f", perSecond), "", "", ">= 10,000",
        judge(perSecond >= 10'000)});
    table.add({kRecord, "a verdict's hand-over to the writer meanwhile, largest",
        format("%.3f ms", postgres["pg_handover_largest_us"].front() / 1000), "", "", "< 1 ms",
        judge(postgres["pg_handover_largest_us"].front() < 1000)});
    std::vector<double> const& channelPage = postgres["pg_page_channel_us"];
    table.add({kRecord, "team page: a channel's page of 1,000,000 attempts, median",
        format("%.1f ms", bench::median(channelPage) / 1000), "", "", "< 50 ms",
        judge(bench::median(channelPage) < 50'000)});
    if (postgres.contains("failover_ms")) {
        double const failover = postgres["failover_ms"].front();
        table.add({kRecord, "kill -9 of a host to its 20 channels joined by another", format("%.1f s", failover / 1000),
            "", "", "< 20 s", judge(failover < 20'000)});
    }
}

Table tableOf(Measured& m)
{
    Table table;
    Figures const figures{m};
    floorRows(table, figures);
    for (Program const& program : m.programs) {
        idleAndStartupRows(table, figures, program.name);
        latencyRows(table, m, program.name);
        if (program.name == "orbhunt")
            orbhuntRows(table, m);
        delayAndSettleRows(table, m, program);
    }
    scorebookRows(table, m);
    ircBotRows(table, figures);
    if (m.hosting) {
        hostIdleRows(table, m.host);
        hostVerdictRows(table, m.host);
        teamPageRows(table, m.page, m.webHost);
        floodLimitedRows(table, m.limitedHost);
    }
    if (m.withPostgres)
        postgresRows(table, m.postgres);
    return table;
}

} // namespace

int main()
{
    binDir = fs::canonical("/proc/self/exe").parent_path();
    logPath = binDir.parent_path() / "bench.log";
    std::ofstream(logPath, std::ios::trunc).close();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Measured m;
    findPrograms(m);
    measureSettle(m);
    measureLatency(m);
    measureChannelLatency(m);
    measureHost(m);
    measurePostgres(m);
    measureSpeech(m);
    measureStartup(m);
    countStartupInstructions(m);
    showRecords(m);
    measureIdleAndDelays(m);

    Table const table = tableOf(m);
    std::printf("\n");
    printTable(table.rows);
    std::printf("\nfloor: a bare Qt Widgets window with one focused line edit; beside the delays, a plain repeating "
                "Qt::PreciseTimer of the same period.\n");
    if (table.missed) {
        std::printf("practice bench: a figure missed its goal\n");
        return 1;
    }
    std::printf("practice bench: every figure met its goal\n");
    return 0;
}
