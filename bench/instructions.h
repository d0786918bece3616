#pragma once

// Counts the instructions that a program runs in user space, from exec to its end:
// with perf where the processor's counters can be read, and with callgrind where they
// cannot (a virtual machine often has none). A count changes little with the
// machine's load, where a time does.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

enum class CounterKind { Perf, Callgrind };

struct InstructionCounter {
    CounterKind kind = CounterKind::Callgrind;
    // The tool's executable.
    std::string tool;

    char const* name() const { return kind == CounterKind::Perf ? "perf" : "callgrind"; }

    // Runs `program` under the counter, which writes its count into `output`.
    std::vector<std::string> command(std::string const& program, std::string const& output) const
    {
        if (kind == CounterKind::Perf)
            return {tool, "stat", "-x,", "-e", "instructions:u", "-o", output, "--", program};
        return {tool, "--tool=callgrind", "--callgrind-out-file=" + output, program};
    }

    // The count that the counter wrote into `output`; none when it counted nothing.
    std::optional<double> read(std::filesystem::path const& output) const
    {
        std::ifstream in(output);
        std::string line;
        while (std::getline(in, line)) {
            if (kind == CounterKind::Perf) {
                // "count,unit,event,..." where the count is "<not supported>" when the
                // machine has no such counter.
                std::istringstream fields(line);
                std::string count;
                std::string unit;
                std::string event;
                if (std::getline(fields, count, ',') && std::getline(fields, unit, ',') &&
                    std::getline(fields, event, ',') && event.starts_with("instructions"))
                    return number(count);
            } else if (line.starts_with("summary:")) {
                return number(line.substr(std::string("summary:").size()));
            }
        }
        return std::nullopt;
    }

private:
    static std::optional<double> number(std::string const& text)
    {
        char* end = nullptr;
        double const value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || value <= 0)
            return std::nullopt;
        return value;
    }
};

// The executable `name` on the PATH, or none.
inline std::optional<std::string> findOnPath(std::string const& name)
{
    char const* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::filesystem::path const candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::nullopt;
}

} // namespace bench
