/*
 * Hands practice attempts from the program's threads to one writer thread, so that a slow or
 * locked record does not hold up the caller. Attempts enter a queue under `mutex_`; the writer
 * takes them out in batches, lets the lock go while it stores them, and puts them back when the
 * store fails. A failure either pauses recording, to be tried again after a growing delay, or
 * turns it off for the run. `wake_` rouses the writer, and `idle_` tells `flush()` and the
 * destructor that a round has ended. What is still queued at the end goes into a file beside the
 * record, which a later run writes in first.
 */
#include "recorder.h"

#include "settings.h"
#include "waiting.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <system_error>

namespace record {

namespace {

std::int64_t systemWallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Faults that no try again can mend: recording turns off for the rest of the run.
bool isLasting(Fault fault)
{
    // The callers turn these into `Written::Off`; other faults become `Written::Paused`, and the
    // writer tries those again.
    return fault == Fault::Folder || fault == Fault::Newer || fault == Fault::Foreign || fault == Fault::Damaged ||
        fault == Fault::Refused;
}

// A name no other run draws: the keys of a run's sessions and attempts begin with it.
std::string drawnRun()
{
    std::random_device device;
    // Four numbers of eight hex digits each, and the closing null: 4 * 8 + 1 = 33.
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", device(), device(), device(), device());
    return text;
}

std::string attemptsText(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " attempt" : " attempts");
}

} // namespace

ThreadedRecorder::ThreadedRecorder(std::string program, shell::DrillList drills, Options options)
    : program_(std::move(program)), drills_(drills), options_(std::move(options))
{
    if (!options_.wallMs)
        options_.wallMs = systemWallMs;
    startedMs_ = options_.wallMs();
    run_ = drawnRun();
    // Entry 0 is the program's own session, the one `record(attempt)` uses. A session's key is its
    // index here, and `sessions_` is indexed the same way.
    begun_.push_back({0, program_, startedMs_});
    options_.store.giveUp = &giveUp_;
    // Attempts that an earlier program left waiting go in first, before this
    // program's own.
    waitingFiles_ = !waitingBeside(options_.database).empty();
    // A flush waits for the opening at start as for any write.
    writing_ = options_.openAtStart;
    // Started last, since `work()` at once uses what is set above.
    writer_ = std::thread([this] { work(); });
}

ThreadedRecorder::~ThreadedRecorder()
{
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
    // Whatever holds the record, the program ends in time: past the deadline no wait
    // for a lock goes on, and what is left waits beside the record.
    if (!idle_.wait_for(lock, options_.stopWithin, [this] { return finished_; }))
        giveUp_ = true;
    // The writer needs the mutex to end its last round, so joining with the lock held could wait
    // forever.
    lock.unlock();
    writer_.join();
}

void ThreadedRecorder::record(shell::Attempt attempt)
{
    record(std::move(attempt), 0);
}

ThreadedRecorder::SessionKey ThreadedRecorder::beginSession(std::string program)
{
    // The clock is an option the caller may supply, so it is read before the lock is taken.
    std::int64_t const startedMs = options_.wallMs();
    std::lock_guard lock(mutex_);
    begun_.push_back({0, std::move(program), startedMs});
    return begun_.size() - 1;
}

void ThreadedRecorder::record(shell::Attempt attempt, SessionKey session)
{
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        if (!status_.on)
            return;
        // A batch being written has left the queue but may come back, so it counts too: with a
        // limit of 100, 60 queued and 40 in flight leave no room.
        if (queue_.size() + inFlight_ >= options_.waitingLimit) {
            // True for the first attempt left out only, so the message comes once until `resume()`
            // sets the count back to 0.
            full = leftOut_++ == 0;
        } else {
            // The number is drawn under the lock together with the place in the queue, so numbers
            // follow queue order; an attempt left out uses none up.
            queue_.push_back({session, std::move(attempt), handed_++});
            status_.waiting = queue_.size() + inFlight_;
        }
    }
    // Said after the lock is gone, since `options_.say` is the caller's code and may itself ask
    // for `status()`.
    if (full)
        say("recording is paused and " + attemptsText(options_.waitingLimit) + " wait for " + quotedDatabase() +
            ", the most that are kept; later attempts are not recorded until these are written");
    wake_.notify_one();
}

void ThreadedRecorder::flush()
{
    std::unique_lock lock(mutex_);
    // While recording is paused the queue may not empty for a long time, so one finished try is
    // enough. With `rounds_` at 7, a retry that fails again makes it 8, and the wait ends though
    // attempts still wait.
    std::uint64_t const round = rounds_;
    if (pausedBy_) {
        retryNow_ = true;
        wake_.notify_one();
    }
    // `writing_` has to be looked at as well as the queue, because a batch in flight is no longer
    // in `queue_`.
    idle_.wait(lock, [&] {
        return !writing_ &&
            (!status_.on || (queue_.empty() && !waitingFiles_ && !retryNow_) || (pausedBy_ && rounds_ != round));
    });
}

ThreadedRecorder::Status ThreadedRecorder::status() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

// Each turn of the loop is one round: wait for a reason to work, write the files left by earlier
// programs, then the queue, then announce the end of the round. The lock is held except while
// waiting, storing or speaking.
void ThreadedRecorder::work()
{
    std::unique_lock lock(mutex_);
    if (options_.openAtStart) {
        lock.unlock();
        std::optional<Result> const failed = ensureOpen();
        lock.lock();
        // A record that may be written later is tried again at the first attempt.
        if (failed && failed->written == Written::Off)
            turnOff(failed->why);
        writing_ = false;
        ++rounds_;
        idle_.notify_all();
    }
    std::chrono::milliseconds delay = options_.firstRetry;
    for (;;) {
        // During a pause a new attempt does not end the wait; the delay, a flush or the stop does.
        // Otherwise every attempt handed over would try a record that just failed.
        if (pausedBy_)
            wake_.wait_for(lock, delay, [this] { return stopping_ || retryNow_; });
        else
            wake_.wait(lock, [this] { return stopping_ || retryNow_ || !queue_.empty() || waitingFiles_; });
        // Read once for the whole round. A stop that comes while the round is writing leaves this
        // false, and the next wait returns at once for a last round.
        bool const last = stopping_;
        bool const wasPaused = pausedBy_.has_value();
        // Cleared before the try, so that a flush arriving during it asks for another.
        retryNow_ = false;
        writing_ = true;
        if (waitingFiles_ && status_.on) {
            lock.unlock();
            Result const result = writeWaitingFiles();
            lock.lock();
            if (result.written == Written::Yes) {
                waitingFiles_ = false;
                // With attempts still queued, the first batch stored below resumes instead and can
                // say how many waited.
                if (pausedBy_ && queue_.empty())
                    resume(0);
            } else if (result.written == Written::Off) {
                turnOff(result.why);
            } else {
                pause(result);
            }
        }
        // An attempt leaves the queue only once it is stored, so a try that fails
        // tries the same attempts again: in order, none lost, none twice.
        while (!waitingFiles_ && !queue_.empty() && status_.on && !giveUp_) {
            // The batch is moved out while it is written, so that the program's thread,
            // handing over attempts meanwhile, never waits for it to be copied.
            std::size_t const taken = std::min(queue_.size(), std::max<std::size_t>(options_.batch, 1));
            // A batch size of 0 counts as 1, so the loop still moves on. Five attempts with a size
            // of 2 go as 2, 2 and 1.
            std::vector<Waiting> batch;
            batch.reserve(taken);
            for (std::size_t at = 0; at < taken; ++at) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            inFlight_ = taken;
            lock.unlock();
            Result const result = write(batch);
            lock.lock();
            inFlight_ = 0;
            if (result.written == Written::Yes) {
                status_.waiting = queue_.size();
                if (pausedBy_)
                    resume(queue_.size() + taken);
                continue;
            }
            // Put back from the last to the first, which keeps the order: a batch of a, b before a
            // queue of c gives b, c and then a, b, c.
            for (auto each = batch.rbegin(); each != batch.rend(); ++each)
                queue_.push_front(std::move(*each));
            if (result.written == Written::Off)
                turnOff(result.why);
            else
                pause(result);
            break;
        }
        // Doubles only when the record was paused before this round as well. With a first retry of
        // 1 s and a last of 5 s, the waits are 1, 2, 4, 5, 5 s; a success starts again at 1 s.
        delay = pausedBy_ && wasPaused ? std::min(delay * 2, options_.lastRetry) : options_.firstRetry;
        if (last && !queue_.empty() && status_.on) {
            keepWhatWaits();
        } else if (last && pausedBy_ && status_.on && !options_.offNote.empty()) {
            // No attempt of this program waits, but its note of a pause no longer holds.
            OffNote const ended{
                .program = program_, .wallMs = options_.wallMs(), .why = status_.why, .state = OffNote::State::Ended};
            lock.unlock();
            writeOffNote(options_.offNote, ended);
            lock.lock();
        }
        writing_ = false;
        ++rounds_;
        // The destructor waits for this, so it is set only after what waits has been kept.
        finished_ = last;
        idle_.notify_all();
        if (last)
            break;
    }
}

// Runs on the writer with the lock held, which it lets go while it writes.
void ThreadedRecorder::keepWhatWaits()
{
    std::size_t const count = queue_.size();
    std::string const why = pausedBy_ ? status_.why : "the program ended before they could be written";
    // The sessions as the record holds them, else as they began.
    WaitingAttempts waiting{.batch = newBatchName()};
    // Maps a session's key to its place in the file, so that a session is listed once and one
    // without queued attempts not at all. Attempts of sessions 2, 0, 2 list sessions 2 and 0, and
    // point to places 0, 1, 0.
    std::vector<std::optional<std::size_t>> placeOf(begun_.size());
    for (Waiting const& each : queue_) {
        std::optional<std::size_t>& place = placeOf.at(each.session);
        if (!place) {
            // `sessions_` grows only in `write()`, so it may be shorter than `begun_`, or empty if
            // no batch was ever tried.
            bool const stored = each.session < sessions_.size() && sessions_[each.session];
            waiting.sessions.push_back(stored ? *sessions_[each.session] : begun_[each.session]);
            place = waiting.sessions.size() - 1;
        }
        // The attempt keeps the key that `write()` would have given it.
        waiting.attempts.push_back({*place, std::string(each.attempt.kind.name), std::string(each.attempt.outcome.name),
            each.attempt, shell::isSuccess(drills_, each.attempt.kind, each.attempt.outcome), keyOf(each)});
    }
    queue_.clear();
    status_.waiting = 0;
    // Unlocks the mutex itself, while the caller's `unique_lock` still counts it as held. It must
    // therefore be locked again before returning.
    mutex_.unlock();
    std::string const lead =
        "recording ended with " + attemptsText(count) + " not written into " + quotedDatabase() + " because " + why;
    std::int64_t const now = options_.wallMs();
    try {
        std::filesystem::path const file = keepWaiting(options_.database, waiting, now);
        say(lead + "; " + (count == 1 ? "it waits" : "they wait") + " in \"" + file.string() +
            "\", and the next program that records there writes " + (count == 1 ? "it" : "them") + " in");
        if (!options_.offNote.empty())
            writeOffNote(options_.offNote,
                {.program = program_,
                    .wallMs = now,
                    .why = why,
                    .state = OffNote::State::Ended,
                    .waiting = count,
                    .waitingIn = file});
    } catch (std::exception const& error) {
        std::string const lost = std::string(count == 1 ? "it is" : "they are") +
            " lost: no file can be kept beside the record (" + error.what() + ")";
        say(lead + ", and " + lost);
        if (!options_.offNote.empty())
            writeOffNote(options_.offNote,
                {.program = program_,
                    .wallMs = now,
                    .why = why + "; " + attemptsText(count) +
                        " not written were lost, since no file could be kept beside the record"});
    }
    mutex_.lock();
}

std::optional<ThreadedRecorder::Result> ThreadedRecorder::ensureOpen()
{
    // A store that is set is open and ready for writes; failures reset it, so the next call opens
    // anew.
    if (store_)
        return std::nullopt;
    try {
        if (options_.open)
            store_ = options_.open(&giveUp_);
        else
            store_ = std::make_unique<Store>(Store::open(options_.database, drills_, options_.store));
        store_->prepareWrites();
        if (store_->keptAside())
            tellKeptAside(*store_->keptAside());
        return std::nullopt;
    } catch (StoreError const& error) {
        // The store may have opened and then failed in `prepareWrites()`; left set, it would pass
        // for ready.
        store_.reset();
        return Result{isLasting(error.fault()) ? Written::Off : Written::Paused, error.fault(), error.what()};
    }
}

ThreadedRecorder::Result ThreadedRecorder::withRecord(std::function<void(Backend&)> const& body)
{
    // A record found damaged while in use is kept aside and the body runs again on a
    // fresh one; a second failure turns recording off.
    for (int round = 0;; ++round) {
        if (std::optional<Result> failed = ensureOpen())
            return *failed;
        try {
            body(*store_);
            noteCommitted();
            return {};
        } catch (StoreError const& error) {
            // The next try opens the record again, which may by then be another file.
            std::optional<Store::Identity> identity;
            // Taken before the store is let go. Only a `Store` has an identity; for another
            // backend it stays empty, and damage turns recording off without a second round.
            if (auto const* const file = dynamic_cast<Store const*>(store_.get()))
                identity = file->identity();
            store_.reset();
            if (error.fault() != Fault::Damaged || round > 0 || !identity)
                return {isLasting(error.fault()) ? Written::Off : Written::Paused, error.fault(), error.what()};
            try {
                std::filesystem::path const aside = Store::keepAside(options_.database, *identity);
                if (!aside.empty())
                    tellKeptAside(aside);
            } catch (StoreError const& asideError) {
                return {Written::Off, asideError.fault(), asideError.what()};
            }
        }
    }
}

void ThreadedRecorder::noteCommitted()
{
    if (committed_)
        return;
    // Needed once a run: the note of a later pause is removed by `resume()`.
    committed_ = true;
    // Recording works: a note of an earlier failure no longer holds.
    if (!options_.offNote.empty())
        removeOffNote(options_.offNote);
}

ThreadedRecorder::Result ThreadedRecorder::write(std::vector<Waiting> const& batch)
{
    // How the sessions of the batch began, for those the record does not hold yet.
    std::vector<Session> begun(batch.size());
    {
        // `beginSession()` may grow `begun_` from another thread, so the starts are copied out
        // under the lock. `sessions_` is used on the writer alone and needs no lock below.
        std::lock_guard lock(mutex_);
        if (sessions_.size() < begun_.size())
            sessions_.resize(begun_.size());
        for (std::size_t at = 0; at < batch.size(); ++at)
            if (!sessions_[batch[at].session])
                begun[at] = begun_.at(batch[at].session);
    }
    return withRecord([&](Backend& store) {
        // Built inside the body, which may run twice, so that a second run begins with an empty
        // list.
        std::vector<Handed> handed;
        for (std::size_t at = 0; at < batch.size(); ++at) {
            Waiting const& waiting = batch[at];
            // A reference, so a session begun here is remembered: further attempts of it, in this
            // batch or later ones, reuse it.
            std::optional<Session>& session = sessions_[waiting.session];
            Session const& start = begun[at];
            if (!session)
                session =
                    store.beginSession(start.program, start.startedMs, run_ + "-s" + std::to_string(waiting.session));
            handed.push_back({*session, waiting.attempt, keyOf(waiting)});
        }
        store.appendHanded(handed);
    });
}

ThreadedRecorder::Result ThreadedRecorder::writeWaitingFiles()
{
    for (std::filesystem::path const& file : waitingBeside(options_.database)) {
        std::optional<WaitingAttempts> const waiting = readWaiting(file);
        if (!waiting) {
            // The file is met again whenever the waiting files are retried, but it is told of
            // once. Skipping it lets the other files go in.
            if (std::find(unreadable_.begin(), unreadable_.end(), file) == unreadable_.end()) {
                unreadable_.push_back(file);
                say("the attempts that waited in \"" + file.string() +
                    "\" cannot be read, and the file is left as it is");
            }
            continue;
        }
        bool taken = false;
        Result const result = withRecord([&](Backend& store) { taken = store.appendWaiting(*waiting); });
        // Returns before the removal, so this file and those after it stay for the next try.
        if (result.written != Written::Yes)
            return result;
        std::error_code error;
        // With an error code given, a failed removal does not throw and the remaining files are
        // still written.
        std::filesystem::remove(file, error);
        std::size_t const count = waiting->attempts.size();
        if (taken)
            tell("the " + attemptsText(count) + " that waited in \"" + file.string() + "\" " +
                (count == 1 ? "is" : "are") + " written into " + quotedDatabase());
    }
    return {};
}

// The following three run on the writer with the lock held; they let it go while
// they say what changed.
void ThreadedRecorder::pause(Result const& result)
{
    bool const first = !pausedBy_;
    // An empty optional differs from any fault, so a first pause counts as a change. The same
    // fault again refreshes the status but says nothing.
    bool const changed = pausedBy_ != result.fault;
    pausedBy_ = result.fault;
    status_.paused = true;
    status_.why = result.why;
    // A program that ends says once what became of its attempts, and its note says it.
    if (!changed || stopping_)
        return;
    std::string const line = first ? "recording is paused: " + result.why +
            "; the attempts wait in memory and are written once the record can be written"
                                   : "recording is still paused: " + result.why;
    mutex_.unlock();
    say(line);
    if (!options_.offNote.empty())
        writeOffNote(options_.offNote,
            {.program = program_, .wallMs = options_.wallMs(), .why = result.why, .state = OffNote::State::Paused});
    mutex_.lock();
}

void ThreadedRecorder::resume(std::size_t waited)
{
    std::string line = "recording resumed: " + quotedDatabase() + " can be written again";
    if (waited > 0)
        line += ", and the " + attemptsText(waited) + " that waited " + (waited == 1 ? "is" : "are") + " written";
    if (leftOut_ > 0)
        line += "; " + attemptsText(leftOut_) + " made while " + attemptsText(options_.waitingLimit) +
            " waited are not recorded";
    // Kept before the count is reset, since it chooses between `say` and `tell` below.
    bool const lost = leftOut_ > 0;
    pausedBy_.reset();
    leftOut_ = 0;
    status_.paused = false;
    status_.why.clear();
    mutex_.unlock();
    if (lost)
        say(line);
    else
        tell(line);
    if (!options_.offNote.empty())
        removeOffNote(options_.offNote);
    mutex_.lock();
}

void ThreadedRecorder::turnOff(std::string const& why)
{
    if (!status_.on)
        return;
    status_.on = false;
    status_.paused = false;
    status_.why = why;
    status_.waiting = 0;
    pausedBy_.reset();
    // What was queued is dropped, and `record()` ignores later attempts. A waiting `flush()`
    // returns, as it no longer looks at the queue once `on` is false.
    queue_.clear();
    mutex_.unlock();
    say("recording is off: " + why);
    if (!options_.offNote.empty())
        writeOffNote(options_.offNote, {.program = program_, .wallMs = options_.wallMs(), .why = why});
    mutex_.lock();
}

void ThreadedRecorder::tellKeptAside(std::filesystem::path const& aside)
{
    std::string const why =
        "the practice record was damaged; it is kept as \"" + aside.string() + "\" and a new record begins";
    say(why);
    // Takes the lock itself, so callers must not hold it; `ensureOpen()` and `withRecord()` run
    // with it let go.
    std::lock_guard lock(mutex_);
    status_.why = why;
}

std::string ThreadedRecorder::keyOf(Waiting const& waiting) const
{
    // The seventh number gives "<run>-7" while session 7 gives "<run>-s7", so the two kinds of key
    // cannot meet.
    return run_ + "-" + std::to_string(waiting.sequence);
}

std::string ThreadedRecorder::quotedDatabase() const
{
    return options_.name.empty() ? "\"" + options_.database.string() + "\"" : options_.name;
}

void ThreadedRecorder::say(std::string const& line) const
{
    if (options_.say)
        options_.say(line);
    else
        std::fprintf(stderr, "%s: %s\n", program_.c_str(), line.c_str());
}

void ThreadedRecorder::tell(std::string const& line) const
{
    // Without a `tell` of its own, good news goes the same way as warnings.
    if (options_.tell)
        options_.tell(line);
    else
        say(line);
}

std::unique_ptr<shell::Recorder> recorderFor(
    std::string const& program, shell::DrillList drills, bool noRecord, Places const& places)
{
    // Either the caller's wish or the settings suffice to turn recording off, and then no thread
    // starts and no record is opened.
    if (noRecord || !recordingEnabled(places.settings))
        return std::make_unique<NoRecorder>();
    return std::make_unique<ThreadedRecorder>(
        program, drills, ThreadedRecorder::Options{.database = places.database, .offNote = places.offNote});
}

} // namespace record
