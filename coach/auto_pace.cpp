/*
 * Keeps a Pacer for the trainee whose turn it is, filled from a history read that may be answered
 * at once or later. begin() starts a read and drops the one before it. Until the answer comes,
 * after() queues attempts and leaves the period as it is; the callback then builds the Pacer and
 * replays the queue through it.
 */
#include "auto_pace.h"

#include <algorithm>

namespace coach {

struct AutoPace::Reading {
    AutoPace* pace;
    // Set when the attempts come before begin() returns.
    std::optional<int> periodMs;
    bool asking = true;
};

AutoPace::AutoPace(shell::DrillDescription const& drill, History history) : drill_(drill), history_(std::move(history))
{
}

AutoPace::~AutoPace()
{
    if (reading_)
        reading_->pace = nullptr;
}

bool AutoPace::sameTrainee(std::string_view a, std::string_view b)
{
    auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

int AutoPace::begin(std::string const& trainee, int currentMs)
{
    trainee_ = trainee;
    pacer_.reset();
    waiting_.clear();
    currentMs_ = currentMs;
    if (reading_)
        reading_->pace = nullptr;
    auto const reading = std::make_shared<Reading>(Reading{.pace = this});
    reading_ = reading;
    // Held weakly, so that the callback does not keep alive a reading that reading_ has let go.
    std::weak_ptr<Reading> const weak = reading;
    history_(trainee, [weak](std::vector<shell::Attempt> attempts) {
        std::shared_ptr<Reading> const read = weak.lock();
        if (!read || !read->pace)
            return;
        AutoPace& pace = *read->pace;
        pace.pacer_.emplace(pace.drill_, std::move(attempts));
        int period = pace.pacer_->begin(pace.currentMs_);
        for (shell::Attempt const& waited : pace.waiting_)
            period = pace.pacer_->after(waited, period);
        pace.waiting_.clear();
        pace.currentMs_ = period;
        if (read->asking)
            read->periodMs = period;
        else if (pace.onPace)
            pace.onPace(period);
    });
    // An answer given inside history_ is returned below; a later one goes to onPace.
    reading->asking = false;
    return reading->periodMs.value_or(currentMs);
}

int AutoPace::after(shell::Attempt const& attempt, int currentMs)
{
    // A new trainee's first attempt starts their read and still counts below, queued or taken by
    // the new Pacer.
    if (!sameTrainee(attempt.nickname, trainee_))
        currentMs = begin(attempt.nickname, currentMs);
    currentMs_ = currentMs;
    if (!pacer_) {
        waiting_.push_back(attempt);
        return currentMs;
    }
    currentMs_ = pacer_->after(attempt, currentMs);
    return currentMs_;
}

} // namespace coach
