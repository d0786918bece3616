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
    // the desktop's own, or in place of the desktop's value of the same name.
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
    // Ends Orca and starts it again, its debug output going on in orca(), once no
    // program runs: Orca 48 takes a new program's objects for objects of the last
    // one, dead, for up to a minute after it went (it remembers the dead by an
    // identity that new objects reuse). Returns whether Orca speaks again.
    bool restartOrca();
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
    bool launchOrca();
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
    std::string orcaTerminalName_;
    // Where Orca writes its standard output and error.
    int orcaOutput_ = -1;
    std::shared_ptr<Output> orcaLog_ = std::make_shared<Output>();
    std::shared_ptr<Output> orcaSays_ = std::make_shared<Output>();
    std::vector<std::jthread> readers_;
};

} // namespace screenreader
