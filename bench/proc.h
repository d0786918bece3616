#pragma once

// What /proc tells of a running process, as the bench samples it: its voluntary
// context switches (its wake-ups), its CPU time and its memory.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace bench {

struct ProcSample {
    long long voluntarySwitches = 0;
    double cpuMs = 0;
    long long residentKiB = 0;
    long long peakKiB = 0;
};

// A "Name: value" field of a /proc status file, in its own unit; 0 when absent.
inline long long statusField(std::filesystem::path const& status, std::string const& field)
{
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atoll(line.c_str() + field.size() + 1);
    return 0;
}

// None once the process has gone.
inline std::optional<ProcSample> sampleProcess(pid_t pid)
{
    std::filesystem::path const proc = std::filesystem::path("/proc") / std::to_string(pid);
    std::ifstream statFile(proc / "stat");
    std::string stat;
    if (!std::getline(statFile, stat))
        return std::nullopt;
    // The fields after the command name, which is in parentheses: utime and stime are
    // the 12th and 13th of them.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    std::vector<std::string> values;
    while (fields >> field)
        values.push_back(field);
    if (values.size() < 13)
        return std::nullopt;
    ProcSample sample;
    double const tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    sample.cpuMs = static_cast<double>(std::atoll(values[11].c_str()) + std::atoll(values[12].c_str())) * tick;
    // Every thread of the process counts; a single-threaded program has only the one
    // of /proc/<pid>/status.
    std::error_code error;
    for (auto const& task : std::filesystem::directory_iterator(proc / "task", error))
        sample.voluntarySwitches += statusField(task.path() / "status", "voluntary_ctxt_switches");
    sample.residentKiB = statusField(proc / "status", "VmRSS");
    sample.peakKiB = statusField(proc / "status", "VmHWM");
    return sample;
}

} // namespace bench
