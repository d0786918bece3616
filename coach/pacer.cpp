/*
 * Keeps a sliding window of the latest coached attempts and works out the pace anew from it after
 * every tenth one; in between, the period stays put.
 */
#include "pacer.h"

#include "weak_spots.h"

namespace coach {

// pace_ is computed from recent_, so recent_ must stay declared before it.
Pacer::Pacer(shell::DrillDescription const& drill, std::vector<shell::Attempt> history)
    : drill_(drill), recent_(recentOf(history, coachedKind(drill))), pace_(paceOf(drill, recent_))
{
}

int Pacer::begin(int currentMs)
{
    counted_ = 0;
    return pace_.delay ? pace_.delay->periodMs : currentMs;
}

int Pacer::after(shell::Attempt const& attempt, int currentMs)
{
    if (attempt.kind != coachedKind(drill_))
        return currentMs;
    recent_.push_back(attempt);
    if (std::ssize(recent_) > kRecentAttempts)
        recent_.erase(recent_.begin());
    if (++counted_ < kAttemptsPerStep)
        return currentMs;
    counted_ = 0;
    pace_ = paceOf(drill_, recent_);
    return stepToward(drill_, pace_, currentMs);
}

} // namespace coach
