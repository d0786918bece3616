#pragma once

// What !best, !stats and !top tell, read from the practice record: a channel's own
// attempts, one or two lines each. The reads run off the event loop, since a
// community's record may hold millions of attempts.

#include "backend.h"
#include "drill_description.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

// Where attempts were played.
struct Place {
    std::string network;
    std::string channel;
};

// `nick`'s personal bests at `drill` in the channel.
std::string bestText(
    record::Backend const& store, Place const& place, shell::DrillDescription const& drill, std::string const& nick);
// `nick`'s latest session of `drill` in the channel against the sessions before it,
// in the drill's first kind of attempt.
std::string statsText(
    record::Backend const& store, Place const& place, shell::DrillDescription const& drill, std::string const& nick);
// The coach's advice to `nick` at `drill` from their latest attempts in the channel:
// their weakest spots, and then, on a line of its own, their pace where the drill has
// a delay to choose.
std::string coachText(
    record::Backend const& store, Place const& place, shell::DrillDescription const& drill, std::string const& nick);
// `nick`'s latest attempts of the kind the coach reads at `drill` in the channel,
// oldest first.
std::vector<shell::Attempt> coachedAttempts(
    record::Backend const& store, Place const& place, shell::DrillDescription const& drill, std::string const& nick);
// How many trainees !top names, as the team page's standings do.
inline constexpr int kTopStandings = 5;
// The channel's standings at `drill` in its first best, as the team page shows them:
// each trainee's best, the best first, and of equal bests the one set first.
std::string topText(record::Backend const& store, Place const& place, shell::DrillDescription const& drill);

// Runs a read of the record and hands its reply back on the event loop.
class RecordReader {
public:
    using Query = std::function<std::string(record::Backend const&)>;
    using Answer = std::function<void(std::string const&)>;
    virtual ~RecordReader() = default;
    virtual void read(Query query, Answer answer) = 0;
};

// Reads on the calling thread, from a store the caller keeps: for tests.
class ImmediateReader final : public RecordReader {
public:
    explicit ImmediateReader(record::Backend const& store) : store_(store) {}
    void read(Query query, Answer answer) override { answer(query(store_)); }

private:
    record::Backend const& store_;
};

// Reads on a thread of its own, one query after another, on a connection of its own,
// so that the event loop never waits for the disk or the database; `post` hands the
// answer to the event loop, and is called from that thread. Queries still waiting
// when the reader ends are dropped.
class ThreadedReader final : public RecordReader {
public:
    // Opens the record to read it, given the flag that ends every wait at once.
    using Opener = std::function<std::unique_ptr<record::Backend>(std::atomic<bool> const* giveUp)>;
    ThreadedReader(Opener open, std::function<void(std::function<void()>)> post);
    ~ThreadedReader() override;
    void read(Query query, Answer answer) override;

private:
    void work();

    Opener open_;
    std::function<void(std::function<void()>)> post_;
    // Used by the reader's thread only.
    std::unique_ptr<record::Backend> store_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<Query, Answer>> queue_;
    bool stopping_ = false;
    // Set as the reader ends, so that a query waiting for another program's lock
    // gives up at once.
    std::atomic<bool> giveUp_ = false;
    std::thread worker_;
};

} // namespace host
