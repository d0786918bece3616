#pragma once

// The pace the coach sets: the shortest delay at which the trainee has kept up, and
// the steps by which "auto" follows them there, one option at a time.

#include "drill_description.h"

#include <optional>
#include <span>
#include <vector>

namespace coach {

// At a delay the trainee keeps up with, they succeed in this share of their attempts
// at least: nine in ten.
inline constexpr int kKeptOutOf = 10;
inline constexpr int kKeptIn = 9;
// "auto" steps after every this many attempts of the coached kind.
inline constexpr int kAttemptsPerStep = 10;

// A trainee's recent attempts at one of the drill's delays.
struct DelayFigures {
    shell::DelayControl delay;
    int attempts = 0;
    int successes = 0;

    bool enough() const;
    // Enough attempts, and nine in ten of them successes.
    bool kept() const;
};

struct Pace {
    // The delay to play at: the shortest the trainee has kept up with, or, when they
    // have kept up with none, the option after the longest they have played enough at.
    // Nothing while they have played enough at none.
    std::optional<shell::DelayControl> delay;
    bool kept = false;
    // The figures at each of the drill's delays, shortest first.
    std::vector<DelayFigures> delays;

    // The figures at `periodMs`, if it is one of the drill's delays.
    DelayFigures const* at(int periodMs) const;
};

// The drill's delay options from the shortest to the longest.
std::vector<shell::DelayControl> byPeriod(std::span<shell::DelayControl const> delays);

// The pace of `drill` over `attempts`, the trainee's recent attempts of the coached
// kind: each counts at the delay it was played at.
Pace paceOf(shell::DrillDescription const& drill, std::span<shell::Attempt const> attempts);

// Where "auto" goes from `currentMs` once ten more attempts are in `pace`: one option
// toward the pace; at the pace, one option quicker when the trainee has not played
// enough there to know (so that auto finds out whether they keep up); never past the
// drill's shortest or longest option. From a period that is none of the options it
// goes to the pace at once.
int stepToward(shell::DrillDescription const& drill, Pace const& pace, int currentMs);

} // namespace coach
