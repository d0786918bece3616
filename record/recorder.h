#pragma once

// The recorder a program uses: it hands each attempt to a writer thread and goes
// on at once, so that a verdict never waits for the disk. The writer opens the
// record and begins the program's session at the first attempt. When the record
// cannot be written it turns recording off, says once why (on standard error and in
// a note that scorebook shows), and the program goes on as before.

#include "places.h"
#include "record.h"
#include "store.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace record {

class SqliteRecorder final : public shell::Recorder {
public:
    struct Options {
        std::filesystem::path database;
        // Where to leave the note when recording turns off; none when empty.
        std::filesystem::path offNote;
        Store::Options store;
        // Says a line to the player; standard error when not given.
        std::function<void(std::string const&)> say;
        // The wall clock, in milliseconds since the epoch.
        std::function<std::int64_t()> wallMs;
    };

    SqliteRecorder(std::string program, Options options);
    // Writes what has been handed over, then ends the writer.
    ~SqliteRecorder() override;

    // Hands the attempt to the writer; never waits for SQLite.
    void record(shell::Attempt attempt) override;

    // Waits until every attempt handed over so far has been written or dropped.
    void flush();

    struct Status {
        bool on = true;
        // Why recording is off; or, while it is on, what the writer had to do (a
        // damaged record kept aside).
        std::string why;
    };
    Status status() const;

private:
    void work();
    void write(shell::Attempt const& attempt);
    bool ensureOpen();
    void turnOff(std::string const& why);
    void tellKeptAside(std::filesystem::path const& aside);
    void say(std::string const& line) const;

    std::string program_;
    Options options_;
    std::int64_t startedMs_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<shell::Attempt> queue_;
    bool writing_ = false;
    bool stopping_ = false;
    Status status_;

    // Used by the writer thread only.
    std::optional<Store> store_;
    std::optional<Session> session_;
    bool committed_ = false;

    std::thread writer_;
};

// Discards every attempt, for a program that records nothing.
class NoRecorder final : public shell::Recorder {
public:
    void record(shell::Attempt) override {}
};

// The recorder a program makes at start: nothing is recorded when the player said
// --no-record (`noRecord`) or turned recording off in scorebook; otherwise attempts
// go into the user's record.
std::unique_ptr<shell::Recorder> recorderFor(
    std::string const& program, bool noRecord, Places const& places = Places::forUser());

} // namespace record
