#pragma once

// The delay of a trainee who asks for "auto": it starts at the coach's pace and, after
// every ten of their attempts, steps one option toward the pace of their attempts as
// they now stand. Only the delay changes; the drill plays on as it would.

#include "drill_description.h"
#include "pace.h"

#include <vector>

namespace coach {

class Pacer {
public:
    // `history` is the trainee's attempts that the record holds, oldest first.
    Pacer(shell::DrillDescription const& drill, std::vector<shell::Attempt> history);

    // The period to play at as auto begins, `currentMs` being chosen: the pace, or
    // `currentMs` while there is none yet.
    int begin(int currentMs);
    // Takes an attempt made under auto; returns the period to play at from now, which
    // changes only after every tenth attempt of the coached kind.
    int after(shell::Attempt const& attempt, int currentMs);

    Pace const& pace() const { return pace_; }

private:
    shell::DrillDescription const& drill_;
    std::vector<shell::Attempt> recent_;
    Pace pace_;
    int counted_ = 0;
};

} // namespace coach
