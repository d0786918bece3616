#include "recorder.h"

#include "settings.h"

#include <chrono>
#include <cstdio>

namespace record {

namespace {

std::int64_t systemWallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

SqliteRecorder::SqliteRecorder(std::string program, Options options)
    : program_(std::move(program)), options_(std::move(options))
{
    if (!options_.wallMs)
        options_.wallMs = systemWallMs;
    startedMs_ = options_.wallMs();
    writer_ = std::thread([this] { work(); });
}

SqliteRecorder::~SqliteRecorder()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

void SqliteRecorder::record(shell::Attempt attempt)
{
    {
        std::lock_guard lock(mutex_);
        if (!status_.on)
            return;
        queue_.push_back(std::move(attempt));
    }
    wake_.notify_one();
}

void SqliteRecorder::flush()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

SqliteRecorder::Status SqliteRecorder::status() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

void SqliteRecorder::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            if (stopping_)
                break;
            continue;
        }
        shell::Attempt attempt = std::move(queue_.front());
        queue_.pop_front();
        bool const on = status_.on;
        writing_ = true;
        lock.unlock();
        if (on)
            write(attempt);
        lock.lock();
        writing_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
    idle_.notify_all();
}

bool SqliteRecorder::ensureOpen()
{
    if (store_)
        return true;
    try {
        store_.emplace(Store::open(options_.database, options_.store));
        if (store_->keptAside())
            tellKeptAside(*store_->keptAside());
        if (!session_)
            session_ = store_->beginSession(program_, startedMs_);
        return true;
    } catch (StoreError const& error) {
        store_.reset();
        turnOff(error.what());
        return false;
    }
}

void SqliteRecorder::write(shell::Attempt const& attempt)
{
    // A record found damaged while in use is kept aside and the attempt goes into a
    // fresh one; a second failure turns recording off.
    for (int round = 0; round < 2; ++round) {
        if (!ensureOpen())
            return;
        try {
            store_->append(*session_, attempt);
            if (!committed_) {
                committed_ = true;
                // Recording works again: a note of an earlier failure no longer holds.
                if (!options_.offNote.empty())
                    removeOffNote(options_.offNote);
            }
            return;
        } catch (StoreError const& error) {
            if (error.fault() != Fault::Damaged || round > 0) {
                store_.reset();
                turnOff(error.what());
                return;
            }
            Store::Identity const identity = store_->identity();
            store_.reset();
            try {
                std::filesystem::path const aside = Store::keepAside(options_.database, identity);
                if (!aside.empty())
                    tellKeptAside(aside);
            } catch (StoreError const& asideError) {
                turnOff(asideError.what());
                return;
            }
        }
    }
}

void SqliteRecorder::tellKeptAside(std::filesystem::path const& aside)
{
    std::string const why =
        "the practice record was damaged; it is kept as \"" + aside.string() + "\" and a new record begins";
    say(why);
    std::lock_guard lock(mutex_);
    status_.why = why;
}

void SqliteRecorder::turnOff(std::string const& why)
{
    {
        std::lock_guard lock(mutex_);
        if (!status_.on)
            return;
        status_.on = false;
        status_.why = why;
        queue_.clear();
    }
    say("recording is off: " + why);
    if (!options_.offNote.empty())
        writeOffNote(options_.offNote, {program_, options_.wallMs(), why});
}

void SqliteRecorder::say(std::string const& line) const
{
    if (options_.say)
        options_.say(line);
    else
        std::fprintf(stderr, "%s: %s\n", program_.c_str(), line.c_str());
}

std::unique_ptr<shell::Recorder> recorderFor(std::string const& program, bool noRecord, Places const& places)
{
    if (noRecord || !recordingEnabled(places.settings))
        return std::make_unique<NoRecorder>();
    return std::make_unique<SqliteRecorder>(
        program, SqliteRecorder::Options{.database = places.database, .offNote = places.offNote});
}

} // namespace record
