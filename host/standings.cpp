/*
 * Answers questions about the record in plain sentences, and runs such queries away from the
 * caller's thread. The text functions look up what they need in the store they are given and have
 * a reply ready for when nothing is recorded. ThreadedReader queues queries for one worker thread,
 * which opens the store, runs them in order and hands each reply to `post_`. The queue and
 * `stopping_` are shared under `mutex_`, while the worker alone uses the store as it runs.
 */
#include "standings.h"

#include "advice.h"
#include "log.h"
#include "report.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace host {

namespace {

std::string valueText(shell::BestDescription const& best, int value)
{
    return std::to_string(value) + (best.unit.empty() ? "" : " " + std::string(best.unit));
}

std::string lowerFirst(std::string_view label)
{
    std::string text(label);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Of 3 attempts with 2 successes, 66.67 is rounded to "67% success". The percentage is left out at
// 0 attempts, where it would divide by zero, and the median when there is none.
std::string figuresText(record::KindFigures const& figures)
{
    std::string text = std::to_string(figures.attempts) + " " + std::string(figures.kind.name) +
        (figures.attempts == 1 ? " attempt" : " attempts");
    if (figures.attempts > 0)
        text += ", " + std::to_string(static_cast<int>(std::lround(100.0 * figures.successes / figures.attempts))) +
            "% success";
    if (figures.medianReactionMs)
        text += ", median " + std::to_string(static_cast<long>(std::lround(*figures.medianReactionMs))) + " ms";
    return text;
}

} // namespace

std::string bestText(
    record::Backend const& store, Place const& place, shell::DrillDescription const& drill, std::string const& nick)
{
    std::string found;
    for (shell::BestDescription const& best : drill.bests)
        if (std::optional<record::Standing> const standing =
                store.standingOf(record::Place{place.network, place.channel}, best, nick))
            found += (found.empty() ? "" : "; ") + lowerFirst(best.label) + " " + valueText(best, standing->value);
    std::string const program(drill.program);
    if (found.empty())
        return nick + " has no best at " + program + " here yet.";
    return nick + " at " + program + ": " + found + ".";
}

std::string statsText(
    record::Backend const& store, Place const& place, shell::DrillDescription const& drill, std::string const& nick)
{
    // front() needs a drill with at least one kind; the figures are of that first kind alone.
    shell::AttemptKind const kind = drill.kinds.front().kind;
    record::Choice const choice{.place = record::Place{place.network, place.channel}, .trainee = nick};
    // Opened before the first lookup and kept until the return, so the session and both sets of
    // figures are read within one transaction.
    record::ReadTransaction const reading(store);
    std::optional<std::int64_t> const session = store.latestSessionIn(kind, choice);
    std::string const program(drill.program);
    if (!session)
        return nick + " has not trained at " + program + " here yet.";
    record::KindFigures const now = store.sessionFiguresIn(kind, *session, choice);
    // The sessions before it come from the summaries of each day, which hold a
    // trainee's months of practice in a few rows a day.
    record::KindFigures const before = store.figuresBefore(kind, *session, choice);
    std::string text = nick + " at " + program + ", latest session: " + figuresText(now);
    if (before.attempts == 0)
        return text + "; the first session here.";
    return text + "; before it: " + figuresText(before) + ".";
}

std::vector<shell::Attempt> coachedAttempts(
    record::Backend const& store, Place const& place, shell::DrillDescription const& drill, std::string const& nick)
{
    return record::recentAttempts(store, coach::coachedKind(drill),
        record::Choice{.place = record::Place{place.network, place.channel}, .trainee = nick}, coach::kRecentAttempts);
}

std::string coachText(
    record::Backend const& store, Place const& place, shell::DrillDescription const& drill, std::string const& nick)
{
    std::vector<shell::Attempt> const attempts = coachedAttempts(store, place, drill, nick);
    std::string const program(drill.program);
    if (attempts.empty())
        return nick + " has not trained at " + program + " here yet.";
    coach::Advice const advice = coach::adviceOf(drill, attempts);
    std::string text =
        nick + " at " + program + ", over the latest " + coach::attemptsText(drill, advice.attempts) + ".";
    // Either part may be empty and is then left out. The pace starts a second line, so the reply
    // can hold a line end.
    if (std::string const weakest = coach::weakestText(drill, advice); !weakest.empty())
        text += " " + weakest;
    if (std::string const pace = coach::paceText(drill, advice); !pace.empty())
        text += "\n" + pace;
    return text;
}

std::string topText(record::Backend const& store, Place const& place, shell::DrillDescription const& drill)
{
    std::string const program(drill.program);
    if (drill.bests.empty())
        return program + " keeps no bests.";
    shell::BestDescription const& best = drill.bests.front();
    std::string text;
    // Ranks count the standings in the order the store gives them, so equal values get different
    // numbers: "1. ann 20 s, 2. bob 20 s".
    int rank = 0;
    for (record::Standing const& standing :
        store.standings(record::Place{place.network, place.channel}, best, kTopStandings))
        text += (text.empty() ? "" : ", ") + std::to_string(++rank) + ". " + standing.trainee + " " +
            valueText(best, standing.value);
    if (text.empty())
        return "Nobody has a best at " + program + " here yet.";
    return std::string(best.label) + " at " + program + " here: " + text + ".";
}

// The thread starts within the initialiser list and may run work() before the constructor ends, so
// the members work() uses have to be declared before worker_.
ThreadedReader::ThreadedReader(Opener open, std::function<void(std::function<void()>)> post)
    : open_(std::move(open)), post_(std::move(post)), worker_([this] { work(); })
{
}

ThreadedReader::~ThreadedReader()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock: otherwise the worker could test its condition, miss both this change
        // and the notify, and sleep on, and join() would never return.
        stopping_ = true;
    }
    giveUp_ = true;
    wake_.notify_one();
    worker_.join();
}

void ThreadedReader::read(Query query, Answer answer)
{
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(query), std::move(answer));
    }
    wake_.notify_one();
}

void ThreadedReader::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Tested before the queue is, so queries still waiting at the end are dropped and their
        // answers never called.
        if (stopping_)
            return;
        auto [query, waiting] = std::move(queue_.front());
        queue_.pop_front();
        // The lock is released while the query runs, so that read() can add to the queue without
        // waiting for the record.
        lock.unlock();
        std::string reply;
        try {
            // A connection is kept from one query to the next while it still reads the
            // record as it is.
            if (!store_ || !store_->reusable())
                store_ = open_(&giveUp_);
            reply = query(*store_);
        } catch (record::StoreError const& error) {
            // With the store dropped, the next query opens a new one instead of using the one that
            // failed.
            store_.reset();
            log(Priority::Warning, std::string("drillhost: the record cannot be read: ") + error.what());
            reply = "The record cannot be read now.";
        }
        // The closure owns the answer and the reply and captures nothing of the reader, so it may
        // run after the reader is gone.
        post_([answer = std::move(waiting), reply = std::move(reply)] { answer(reply); });
        lock.lock();
    }
}

} // namespace host
