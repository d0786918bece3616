#pragma once

// Runs a piece of a test in a child process, for what only a whole program shows:
// its event loop, how it ends and its exit status.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace shell::testing {

struct ChildOutcome {
    // Whether the child ended by returning, and then its exit status.
    bool exited = false;
    int status = -1;
    // What the child reported, one line per report.
    std::string report;
};

using Report = std::function<void(std::string const&)>;

// Forks, runs `body` in the child and ends the child with the status it returns.
// The child reports faults through the function it is given, since a failed
// assertion in the child would never reach the parent's test.
inline ChildOutcome runInChild(std::function<int(Report const&)> const& body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {.report = "no pipe"};
    std::fflush(nullptr);
    pid_t const child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        int const out = pipeEnds[1];
        Report const report = [out](std::string const& text) {
            std::string const line = text + "\n";
            for (std::size_t done = 0; done < line.size();) {
                ssize_t const written = write(out, line.data() + done, line.size() - done);
                if (written <= 0)
                    return;
                done += static_cast<std::size_t>(written);
            }
        };
        int const status = body(report);
        close(out);
        // Exiting as a program does lets the sanitizers check the child's memory too.
        std::exit(status);
    }
    close(pipeEnds[1]);
    ChildOutcome outcome;
    if (child < 0) {
        close(pipeEnds[0]);
        outcome.report = "no fork";
        return outcome;
    }
    char buffer[4096];
    for (;;) {
        ssize_t const got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0)
            outcome.report.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace shell::testing
