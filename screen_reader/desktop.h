#pragma once

// A desktop of its own for playing a program under a real screen reader: a virtual
// X display, a session bus and an accessibility bus, speech-dispatcher with its
// dummy output, and Orca, whose debug output the test reads as it comes. Nothing
// of the machine's own session is used or touched. Every process the desktop
// starts, and every process those start, is gone once it is destroyed, whether
// the test passed or not.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace screenreader {

// What a process writes, gathered as it comes.
class Output {
public:
    std::string text() const;
    // Waits until `done` holds for all that has come, at most `timeout`; returns
    // whether it held.
    bool waitFor(std::function<bool(std::string_view)> const& done, std::chrono::milliseconds timeout) const;

    void append(std::string_view text);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string text_;
};

class Desktop {
public:
    Desktop();
    ~Desktop();
    Desktop(Desktop const&) = delete;
    Desktop& operator=(Desktop const&) = delete;

    // Why the desktop cannot run here at all (a tool is missing, or another Orca of
    // this user keeps running), or empty.
    std::string const& unavailable() const { return unavailable_; }
    // What failed while it started, or empty once Orca speaks.
    std::string const& failure() const { return failure_; }

    // Orca's debug output.
    Output const& orca() const { return *orcaLog_; }

    struct Program {
        pid_t pid = -1;
        // What it writes to its standard output and error.
        std::shared_ptr<Output> output;
    };
    // Starts `program` on the desktop, with `environment` ("NAME=value") added to
    // the desktop's own.
    Program start(std::string const& program, std::vector<std::string> const& arguments,
        std::vector<std::string> const& environment);
    // Ends a process that start() began: SIGTERM, then SIGKILL after `grace`.
    // Returns whether it ended on the SIGTERM.
    bool stop(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5));
    // Runs a tool on the desktop, such as xdotool, and waits for it at most
    // `timeout`; what it wrote, or nothing when it failed or ran out of time.
    std::optional<std::string> run(std::vector<std::string> const& command, std::chrono::milliseconds timeout);
    // Waits until Orca has handled an event whose handling it closes, after the offset
    // `from` of its debug output, with a line that holds `what` in any case, such as
    // "text-caret-moved" or "KEY_PRESSED_EVENT: 'Alt_L'"; returns whether it has.
    bool waitForHandled(std::string_view what, std::size_t from, std::chrono::milliseconds timeout) const;
    // Waits until Orca, after the offset `from` of its debug output, has handled a
    // program's leaving the desktop, and with it all that it still had of the
    // program: Orca 43 drops the news at once, Orca 48 handles it after all it
    // queued before it. Returns whether it has.
    bool waitForGone(std::size_t from, std::chrono::milliseconds timeout) const;
    // Types `text` and then Enter with xdotool as a trainee does who hears each key
    // echoed: each key once Orca has handled what the one before did to the input
    // line. Orca drops events once it falls far behind, so a fixed pace would lose
    // lines on a machine too slow for it; false when xdotool fails or Orca never
    // hears of a key.
    bool typeAsHeard(std::string const& text);

private:
    bool startDisplay();
    bool startBuses();
    bool startSpeech();
    bool startOrca();
    // Reads `fd` into `output` until it ends, on a thread of its own.
    void readInto(int fd, std::shared_ptr<Output> output);
    void endEverything();

    std::string unavailable_;
    std::string failure_;
    std::string folder_;
    std::vector<std::string> environment_;
    pid_t orcaPid_ = -1;
    // The terminal that Orca writes its debug output to, which Python flushes line
    // by line, unlike a file: the side Orca opens, kept open meanwhile.
    int orcaTerminal_ = -1;
    std::shared_ptr<Output> orcaLog_ = std::make_shared<Output>();
    std::shared_ptr<Output> orcaSays_ = std::make_shared<Output>();
    std::vector<std::jthread> readers_;
};

} // namespace screenreader
