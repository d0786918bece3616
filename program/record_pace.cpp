/*
 * Reads a trainee's recent attempts on a worker thread, so that whoever asks does not wait for the
 * database. Requests from pace_ enter through read(), which queues them under mutex_; work() takes
 * them in order, calls attemptsOf() and passes the result to post_, whose callback hands it to
 * done.
 */
#include "record_pace.h"

#include "report.h"
#include "store.h"
#include "weak_spots.h"

namespace program {

RecordPace::RecordPace(shell::DrillDescription const& drill, record::Places places, shell::DrillList drills,
    std::function<void(std::function<void()>)> post)
    : drill_(drill), places_(std::move(places)), drills_(drills), post_(std::move(post)),
      pace_(drill, [this](std::string const& trainee, coach::AutoPace::Done done) { read(trainee, std::move(done)); }),
      worker_([this] { work(); })
{
}

RecordPace::~RecordPace()
{
    {
        std::lock_guard const lock(mutex_);
        stopping_ = true;
        // Requests still queued are dropped unanswered, while a read already under way finishes
        // before join() returns.
        queue_.clear();
    }
    wake_.notify_one();
    worker_.join();
}

std::vector<shell::Attempt> RecordPace::attemptsOf(std::filesystem::path const& database, shell::DrillList drills,
    shell::DrillDescription const& drill, std::string const& trainee)
{
    // A failed read gives an empty list, so done is still called.
    try {
        record::Store const store = record::Store::view(database, drills);
        return record::recentAttempts(
            store, coach::coachedKind(drill), record::Choice{.trainee = trainee}, coach::kRecentAttempts);
    } catch (std::exception const&) {
        // What the record cannot tell, the pace learns as the trainee plays.
    }
    return {};
}

void RecordPace::read(std::string const& trainee, coach::AutoPace::Done done)
{
    {
        std::lock_guard const lock(mutex_);
        queue_.emplace_back(trainee, std::move(done));
    }
    wake_.notify_one();
}

void RecordPace::work()
{
    for (;;) {
        std::pair<std::string, coach::AutoPace::Done> job;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested before sleeping, so a notification sent during a read is not
            // missed.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // The mutex is free here, so read() can queue more meanwhile.
        auto attempts =
            std::make_shared<std::vector<shell::Attempt>>(attemptsOf(places_.database, drills_, drill_, job.first));
        // A result run after alive_ has expired is discarded.
        post_([alive = std::weak_ptr<int>(alive_), attempts, done = std::move(job.second)] {
            if (!alive.expired())
                done(std::move(*attempts));
        });
    }
}

} // namespace program
