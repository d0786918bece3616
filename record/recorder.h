#pragma once

// The recorder a program uses: it hands each attempt to a writer thread and goes
// on at once, so that a verdict never waits for the disk or the database. The writer
// opens the record and begins the program's session at the first attempt. When the record
// cannot be written for a while (another program's lock, a full disk, a read-only
// moment) recording pauses: the attempts wait in memory, the writer tries again
// after a growing delay, and they are written in order once it can. Only a record
// that can never be written (another program's file, a newer version's) turns
// recording off. Each change is said once, on standard error and in a note that
// scorebook shows, and the program goes on as before.

#include "places.h"
#include "record.h"
#include "store.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace record {

class ThreadedRecorder final : public shell::Recorder {
public:
    struct Options {
        // The record's file; for a record kept elsewhere, where the attempts still
        // waiting when the program ends are kept, beside a file of this name.
        std::filesystem::path database;
        // Opens a record kept elsewhere than in `database` (a database that many hosts
        // share), given the flag that ends every wait at once. Throws StoreError.
        std::function<std::unique_ptr<Backend>(std::atomic<bool> const* giveUp)> open;
        // How the lines name the record: the file `database`, quoted, when empty.
        std::string name;
        // Where to leave the note while recording is paused or off; none when empty.
        std::filesystem::path offNote;
        Store::Options store;
        // Says a line to the player; standard error when not given.
        std::function<void(std::string const&)> say;
        // Says that a fault is over and nothing was lost (recording resumed, the
        // attempts that waited beside the record written), where a log tells that apart
        // from a fault; as `say` when not given.
        std::function<void(std::string const&)> tell;
        // The wall clock, in milliseconds since the epoch.
        std::function<std::int64_t()> wallMs;
        // The most attempts one write takes, in one transaction: more than one where a
        // round trip to a server costs more than the write itself.
        std::size_t batch = 1;
        // How many attempts may wait while recording is paused; later ones are not
        // recorded until the waiting ones are written.
        std::size_t waitingLimit = 100'000;
        // The delay before the first try again, doubled after each failed try up to
        // the last.
        std::chrono::milliseconds firstRetry{250};
        std::chrono::milliseconds lastRetry{5000};
        // How long ending the recorder may spend writing what waits, whatever holds
        // the record: the attempts still waiting then are kept beside the record, and
        // the next program that records there writes them in.
        std::chrono::milliseconds stopWithin{1500};
        // Whether the writer opens the record as soon as it starts rather than at the
        // first attempt: for a program that runs for long, so that a record it cannot
        // use is told at start, an older one is brought up to date before any attempt
        // waits for it, and what SQLite costs is paid before the first drill.
        bool openAtStart = false;
    };

    // Records the attempts of `drills`, a list that outlives the recorder.
    ThreadedRecorder(std::string program, shell::DrillList drills, Options options);
    // Tries once more to write what has been handed over, for stopWithin at most;
    // keeps what could not be written beside the record and says so; then ends the
    // writer.
    ~ThreadedRecorder() override;

    // Hands the attempt to the writer; never waits for SQLite.
    void record(shell::Attempt attempt) override;

    // A session of its own, for a program that runs many drills at once (a host, one
    // session per channel's drill): the attempts handed over with its key go into
    // it, and it enters the record with its first attempt. The program's own session
    // has the key 0.
    using SessionKey = std::size_t;
    SessionKey beginSession(std::string program);
    void record(shell::Attempt attempt, SessionKey session);

    // Tries at once to write what waits, and waits until every attempt handed over so
    // far has been written, or the try has failed and recording is paused or off.
    void flush();

    struct Status {
        bool on = true;
        // Whether the attempts wait for the record to be writable again.
        bool paused = false;
        // Why recording is paused or off; or, while it is on, what the writer had to
        // do (a damaged record kept aside).
        std::string why;
        // How many attempts wait to be written.
        std::size_t waiting = 0;
    };
    Status status() const;

private:
    enum class Written { Yes, Paused, Off };
    struct Waiting {
        SessionKey session = 0;
        shell::Attempt attempt;
        // Counts the attempts handed over, so that each has a key of its own.
        std::uint64_t sequence = 0;
    };
    struct Result {
        Written written = Written::Yes;
        Fault fault = Fault::Failed;
        std::string why;
    };

    void work();
    Result write(std::vector<Waiting> const& batch);
    // Writes into the record the attempts that earlier programs left waiting beside it.
    Result writeWaitingFiles();
    // Runs `body` on the open record; a record found damaged is kept aside once and
    // `body` runs again on a fresh one.
    Result withRecord(std::function<void(Backend&)> const& body);
    std::optional<Result> ensureOpen();
    void noteCommitted();
    // Keeps the attempts still queued beside the record, as the recorder ends.
    void keepWhatWaits();
    void pause(Result const& result);
    void resume(std::size_t waited);
    void turnOff(std::string const& why);
    void tellKeptAside(std::filesystem::path const& aside);
    void say(std::string const& line) const;
    void tell(std::string const& line) const;
    std::string quotedDatabase() const;
    std::string keyOf(Waiting const& waiting) const;

    std::string program_;
    shell::DrillList drills_;
    Options options_;
    std::int64_t startedMs_;
    // Drawn at start, so that the keys of this run's sessions and attempts are its own.
    std::string run_;

    // Guards what follows; the writer says its lines while holding it.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Waiting> queue_;
    // How many attempts the writer has taken out of the queue to write.
    std::size_t inFlight_ = 0;
    std::uint64_t handed_ = 0;
    // The program and start of each session, by key.
    std::vector<Session> begun_;
    bool writing_ = false;
    bool stopping_ = false;
    bool retryNow_ = false;
    // Whether files of attempts that waited beside the record are still to be written in.
    bool waitingFiles_ = false;
    // Whether the writer has done its last round.
    bool finished_ = false;
    // Counts the writer's rounds, so that flush() knows when a try has ended.
    std::uint64_t rounds_ = 0;
    std::optional<Fault> pausedBy_;
    // Attempts left out while the waiting ones filled the limit.
    std::size_t leftOut_ = 0;
    Status status_;

    // Used by the writer thread only.
    std::unique_ptr<Backend> store_;
    // The sessions in the record, by key, once each has had an attempt.
    std::vector<std::optional<Session>> sessions_;
    bool committed_ = false;
    // Files of waiting attempts that could not be read, said once.
    std::vector<std::filesystem::path> unreadable_;

    // Set as the recorder ends past stopWithin: no wait for a lock goes on.
    std::atomic<bool> giveUp_ = false;
    std::thread writer_;
};

// Discards every attempt, for a program that records nothing.
class NoRecorder final : public shell::Recorder {
public:
    void record(shell::Attempt) override {}
    bool keeps() const override { return false; }
};

// The recorder a program makes at start for the attempts of `drills`: nothing is
// recorded when the player said --no-record (`noRecord`) or turned recording off in
// scorebook; otherwise attempts go into the user's record.
std::unique_ptr<shell::Recorder> recorderFor(
    std::string const& program, shell::DrillList drills, bool noRecord, Places const& places = Places::forUser());

} // namespace record
