#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include <unistd.h>

namespace record {

namespace {

std::string firstLineOf(char const* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// The start time of `pid` from /proc/PID/stat, its 22nd field; nothing when no
// process of that number can be seen.
std::optional<std::uint64_t> startOf(std::int64_t pid)
{
    std::string const stat = firstLineOf(("/proc/" + std::to_string(pid) + "/stat").c_str());
    // The command name, the second field, may hold spaces and parentheses itself.
    std::size_t const end = stat.rfind(')');
    if (end == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(end + 1));
    std::string field;
    // The fields after the name begin with the third.
    for (int number = 3; fields >> field; ++number)
        if (number == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    return std::nullopt;
}

std::string bootId()
{
    return firstLineOf("/proc/sys/kernel/random/boot_id");
}

} // namespace

ProcessMark thisProcess()
{
    std::int64_t const pid = getpid();
    return {pid, startOf(pid).value_or(0), bootId(), hostName()};
}

bool hasEnded(ProcessMark const& mark)
{
    if (mark.pid <= 0 || mark.host != hostName())
        return false;
    std::string const boot = bootId();
    if (!boot.empty() && !mark.boot.empty() && boot != mark.boot)
        return true;
    if (std::optional<std::uint64_t> const started = startOf(mark.pid); started && mark.started != 0)
        return *started != mark.started;
    // Hidden from this user (another's service, /proc mounted with hidepid), or no
    // /proc at all: only whether a process of that number runs.
    return ::kill(static_cast<pid_t>(mark.pid), 0) != 0 && errno == ESRCH;
}

} // namespace record
