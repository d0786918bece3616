#include "desktop.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace screenreader {

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Where Debian keeps the accessibility bus's launcher.
constexpr char const* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";

std::string envOr(char const* name, std::string fallback)
{
    char const* value = std::getenv(name);
    return value && *value ? value : std::move(fallback);
}

// The full path of `tool` on the PATH, or empty.
std::string findTool(std::string const& tool)
{
    if (tool.find('/') != std::string::npos)
        return access(tool.c_str(), X_OK) == 0 ? tool : std::string();
    std::stringstream path(envOr("PATH", "/usr/local/bin:/usr/bin:/bin"));
    for (std::string folder; std::getline(path, folder, ':');) {
        std::string const candidate = folder + "/" + tool;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

struct Launch {
    std::vector<std::string> command;
    std::vector<std::string> environment;
    // Standard output and error; /dev/null when negative.
    int output = -1;
    // Handed to the process as its descriptor 3, when not negative.
    int extra = -1;
};

// Starts a process that dies with this one, however this one ends.
pid_t launch(Launch const& how)
{
    std::string const path = findTool(how.command.front());
    if (path.empty())
        return -1;
    // Everything the child needs is made before the fork: after it, the child calls
    // only what is safe in a copy of a threaded process.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (std::size_t i = 1; i < how.command.size(); ++i)
        argv.push_back(const_cast<char*>(how.command[i].c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string const& entry : how.environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    int const nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t const parent = getpid();
    pid_t const pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        int const out = how.output >= 0 ? how.output : nowhere;
        dup2(nowhere, 0);
        dup2(out, 1);
        dup2(out, 2);
        if (how.extra == 3)
            fcntl(3, F_SETFD, 0);
        else if (how.extra >= 0)
            dup2(how.extra, 3);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(nowhere);
    return pid;
}

// Polls `done` until it holds or `timeout` passes.
template <class Done> bool pollUntil(Done&& done, std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

// Reads one line from `fd`, at most until `timeout` passes.
std::optional<std::string> readLine(int fd, std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    std::string line;
    while (Clock::now() < deadline) {
        pollfd ready{.fd = fd, .events = POLLIN};
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0)
            continue;
        char c = 0;
        ssize_t const got = read(fd, &c, 1);
        if (got <= 0)
            return std::nullopt;
        if (c == '\n')
            return line;
        line += c;
    }
    return std::nullopt;
}

// Starts a process that writes one line on its descriptor 3 when it is ready, and
// reads that line.
std::optional<std::string> launchForLine(Launch how)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    how.extra = ends[1];
    pid_t const pid = launch(how);
    close(ends[1]);
    std::optional<std::string> const line = pid > 0 ? readLine(ends[0], 20s) : std::nullopt;
    close(ends[0]);
    return line;
}

bool exited(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Every living descendant of this process, parents before their children.
std::vector<pid_t> descendants()
{
    std::multimap<pid_t, pid_t> childrenOf;
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        std::string const name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name may hold spaces and brackets; the fields after it do not.
        std::size_t const end = line.rfind(')');
        if (end == std::string::npos)
            continue;
        std::istringstream fields(line.substr(end + 1));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (state != 'Z')
            childrenOf.emplace(parent, static_cast<pid_t>(std::stol(name)));
    }
    std::vector<pid_t> found;
    std::vector<pid_t> next{getpid()};
    while (!next.empty()) {
        pid_t const parent = next.back();
        next.pop_back();
        auto [from, to] = childrenOf.equal_range(parent);
        for (auto it = from; it != to; ++it) {
            found.push_back(it->second);
            next.push_back(it->second);
        }
    }
    return found;
}

void writeFile(std::string const& path, std::string const& text)
{
    std::ofstream(path) << text;
}

} // namespace

std::string Output::text() const
{
    std::lock_guard lock(mutex_);
    return text_;
}

bool Output::waitFor(std::function<bool(std::string_view)> const& done, std::chrono::milliseconds timeout) const
{
    auto const deadline = Clock::now() + timeout;
    std::string seen;
    for (;;) {
        {
            // The writer waits while this holds the lock, so it is held only to copy
            // what is new; a screen reader that cannot write its output stalls.
            std::unique_lock lock(mutex_);
            changed_.wait_until(lock, deadline, [&] { return text_.size() > seen.size(); });
            seen.append(text_, seen.size());
        }
        if (done(seen))
            return true;
        if (Clock::now() >= deadline)
            return false;
    }
}

void Output::append(std::string_view text)
{
    {
        std::lock_guard lock(mutex_);
        text_.append(text);
    }
    changed_.notify_all();
}

Desktop::Desktop()
{
    for (char const* tool : {"Xvfb", "dbus-daemon", "dbus-send", "speech-dispatcher", "orca", "xdotool", kBusLauncher})
        if (findTool(tool).empty()) {
            unavailable_ = std::string("this test needs ") + tool + ", which ./practice installs";
            return;
        }
    // Whatever ends this process, what it starts ends with it: orphans come here
    // instead of to init, and the last sweep finds them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    std::string folder = envOr("TMPDIR", "/tmp") + "/practice-screen-reader-XXXXXX";
    if (!mkdtemp(folder.data())) {
        failure_ = "no temporary folder";
        return;
    }
    folder_ = folder;
    for (char const* sub : {"run", "config", "data", "cache", "home", "orca", "speech"})
        std::filesystem::create_directory(folder_ + "/" + sub);
    std::filesystem::permissions(folder_ + "/run", std::filesystem::perms::owner_all);
    environment_ = {
        "PATH=" + envOr("PATH", "/usr/local/bin:/usr/bin:/bin"),
        "LANG=C.UTF-8",
        // Orca and the programs stamp their lines in local time; one zone for both.
        "TZ=UTC",
        "HOME=" + folder_ + "/home",
        "XDG_RUNTIME_DIR=" + folder_ + "/run",
        "XDG_CONFIG_HOME=" + folder_ + "/config",
        "XDG_DATA_HOME=" + folder_ + "/data",
        "XDG_CACHE_HOME=" + folder_ + "/cache",
        // Orca turns the desktop's accessibility setting on; it stays in memory.
        "GSETTINGS_BACKEND=memory",
    };
    if (startDisplay() && startBuses() && startSpeech())
        startOrca();
}

Desktop::~Desktop()
{
    endEverything();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

bool Desktop::startDisplay()
{
    // Xvfb writes the number of the free display it took once it is ready.
    std::optional<std::string> const display =
        launchForLine({.command = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-dpi", "96", "-nolisten",
                           "tcp", "-noreset"},
            .environment = environment_});
    if (!display || display->empty()) {
        failure_ = "Xvfb did not start";
        return false;
    }
    environment_.push_back("DISPLAY=:" + *display);
    return true;
}

bool Desktop::startBuses()
{
    std::optional<std::string> const address =
        launchForLine({.command = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"},
            .environment = environment_});
    if (!address || address->empty()) {
        failure_ = "the session bus did not start";
        return false;
    }
    environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);
    // As on a desktop where the screen reader is on.
    launch({.command = {kBusLauncher, "--launch-immediately", "--a11y=1", "--screen-reader=1"},
        .environment = environment_});
    bool const up = pollUntil(
        [this] {
            std::optional<std::string> const answer =
                run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"},
                    5s);
            return answer && answer->find("boolean true") != std::string::npos;
        },
        20s);
    if (!up)
        failure_ = "the accessibility bus did not start";
    return up;
}

bool Desktop::startSpeech()
{
    std::string const socket = folder_ + "/speech/speechd.sock";
    // The dummy output module still opens a sound device: ALSA's null device,
    // which takes the sound and plays nothing, since a test machine has no sound.
    writeFile(folder_ + "/speech/speechd.conf",
        "AddModule \"dummy\" \"sd_dummy\" \"\"\n"
        "DefaultModule dummy\n"
        "AudioOutputMethod \"alsa\"\n"
        "AudioALSADevice \"null\"\n");
    launch({.command = {"speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", folder_ + "/speech",
                "--socket-path", socket, "--log-dir", folder_ + "/speech"},
        .environment = environment_});
    if (!pollUntil([&] { return std::filesystem::exists(socket); }, 20s)) {
        failure_ = "speech-dispatcher did not start";
        return false;
    }
    environment_.push_back("SPEECHD_ADDRESS=unix_socket:" + socket);
    return true;
}

bool Desktop::startOrca()
{
    // Braille off: with no display connected, Orca would try to reach one for every
    // event it presents.
    writeFile(folder_ + "/orca/user-settings.conf",
        R"({"general": {"enableBraille": false},
            "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {}, "keybindings": {}}},
            "pronunciations": {}, "keybindings": {}})");
    int const master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        failure_ = "no terminal for Orca's debug output";
        return false;
    }
    orcaTerminalName_ = ptsname(master);
    orcaTerminal_ = open(orcaTerminalName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    tcgetattr(orcaTerminal_, &raw);
    cfmakeraw(&raw);
    tcsetattr(orcaTerminal_, TCSANOW, &raw);
    readInto(master, orcaLog_);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readInto(ends[0], orcaSays_);
    orcaOutput_ = ends[1];
    return launchOrca();
}

bool Desktop::restartOrca()
{
    if (orcaPid_ > 0)
        stop(orcaPid_, 10s);
    orcaPid_ = -1;
    return launchOrca();
}

bool Desktop::launchOrca()
{
    // Orca refuses to start while another Orca runs, such as the one of another test
    // run or another user's; it is never told to replace it. A test run's Orca ends
    // within seconds, and waiting longer only delays saying that the test is skipped.
    auto const deadline = Clock::now() + 15s;
    while (Clock::now() < deadline) {
        std::size_t const before = orcaSays_->text().size();
        std::size_t const logged = orcaLog_->text().size();
        orcaPid_ = launch({.command = {"orca", "--user-prefs", folder_ + "/orca", "--debug-file", orcaTerminalName_},
            .environment = environment_,
            .output = orcaOutput_});
        bool on = false;
        bool gone = false;
        pollUntil(
            [&] {
                on = orcaLog_->text().find("SPEECH OUTPUT: 'Screen reader on.'", logged) != std::string::npos;
                gone = !on && exited(orcaPid_);
                return on || gone;
            },
            60s);
        if (on)
            break;
        if (!gone) {
            failure_ = "Orca did not start speaking";
            break;
        }
        orcaPid_ = -1;
        if (orcaSays_->text().find("already running", before) == std::string::npos) {
            failure_ = "Orca ended at once: " + orcaSays_->text().substr(before);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500 + std::rand() % 1000));
    }
    if (orcaPid_ < 0 && failure_.empty())
        unavailable_ = "another Orca of this user kept running";
    return failure_.empty() && unavailable_.empty();
}

Desktop::Program Desktop::start(
    std::string const& program, std::vector<std::string> const& arguments, std::vector<std::string> const& environment)
{
    Program started{.output = std::make_shared<Output>()};
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return started;
    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // A name given again replaces the desktop's own: a process reads the first.
    std::vector<std::string> all;
    for (std::string const& own : environment_)
        if (std::none_of(environment.begin(), environment.end(), [&](std::string const& given) {
                return given.substr(0, given.find('=')) == own.substr(0, own.find('='));
            }))
            all.push_back(own);
    all.insert(all.end(), environment.begin(), environment.end());
    started.pid = launch({.command = command, .environment = all, .output = ends[1]});
    close(ends[1]);
    readInto(ends[0], started.output);
    return started;
}

bool Desktop::stop(pid_t pid, std::chrono::milliseconds grace)
{
    if (pid <= 0)
        return false;
    kill(pid, SIGTERM);
    if (pollUntil([pid] { return exited(pid); }, grace))
        return true;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

bool Desktop::waitForHandled(std::string_view what, std::size_t from, std::chrono::milliseconds timeout) const
{
    auto const lower = [](std::string_view text) {
        std::string folded(text);
        for (char& c : folded)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return folded;
    };
    std::string const wanted = lower(what);
    std::size_t scanned = from;
    return orca().waitFor(
        [&](std::string_view all) {
            // Orca closes the handling of each event with a line of carets.
            for (std::size_t at = all.find("\n^^^^^ ", std::min(scanned, all.size())); at != std::string_view::npos;
                 at = all.find("\n^^^^^ ", at + 1)) {
                std::size_t const end = all.find('\n', at + 1);
                if (end == std::string_view::npos)
                    return false;
                scanned = end;
                if (lower(all.substr(at + 1, end - at - 1)).find(wanted) != std::string::npos)
                    return true;
            }
            return false;
        },
        timeout);
}

bool Desktop::typeAsHeard(std::string const& text)
{
    for (char const c : text) {
        std::size_t const from = orca().text().size();
        if (!run({"xdotool", "type", "--delay", "0", std::string(1, c)}, 10s) ||
            !waitForHandled("text-caret-moved", from, 30s))
            return false;
    }
    std::size_t const from = orca().text().size();
    return run({"xdotool", "key", "Return"}, 10s) && waitForHandled("KEY_RELEASED_EVENT: 'Return'", from, 30s);
}

std::optional<std::string> Desktop::run(std::vector<std::string> const& command, std::chrono::milliseconds timeout)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    pid_t const pid = launch({.command = command, .environment = environment_, .output = ends[1]});
    close(ends[1]);
    std::string out;
    auto const deadline = Clock::now() + timeout;
    bool ended = false;
    while (!ended && Clock::now() < deadline) {
        pollfd ready{.fd = ends[0], .events = POLLIN};
        if (poll(&ready, 1, 50) <= 0)
            continue;
        char buffer[4096];
        ssize_t const got = read(ends[0], buffer, sizeof buffer);
        if (got > 0)
            out.append(buffer, static_cast<std::size_t>(got));
        else
            ended = true;
    }
    close(ends[0]);
    int status = -1;
    if (pid < 0 || (!ended && !exited(pid))) {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return std::nullopt;
    }
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

void Desktop::readInto(int fd, std::shared_ptr<Output> output)
{
    readers_.emplace_back([fd, output = std::move(output)] {
        char buffer[8192];
        for (;;) {
            ssize_t const got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                output->append(std::string_view(buffer, static_cast<std::size_t>(got)));
            else if (got == 0 || errno != EINTR)
                break;
        }
        close(fd);
    });
}

void Desktop::endEverything()
{
    // Orca first, on its own signal, so that it says all it has to say.
    if (orcaPid_ > 0)
        stop(orcaPid_, 10s);
    orcaPid_ = -1;
    auto const deadline = Clock::now() + 20s;
    for (int round = 0; Clock::now() < deadline; ++round) {
        std::vector<pid_t> const left = descendants();
        if (left.empty())
            break;
        // The services get a chance to end as they do; then they are made to.
        for (pid_t pid : left)
            kill(pid, round < 10 ? SIGTERM : SIGKILL);
        for (pid_t pid; (pid = waitpid(-1, nullptr, WNOHANG)) > 0;) {}
        std::this_thread::sleep_for(50ms);
    }
    for (pid_t pid; (pid = waitpid(-1, nullptr, WNOHANG)) > 0;) {}
    // With every writer gone, each reader meets the end of its stream.
    for (int* fd : {&orcaTerminal_, &orcaOutput_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    readers_.clear();
}

} // namespace screenreader
