#pragma once

// A trainee's weak spots in a drill: their recent attempts grouped by the spot each
// was at, as the drill's description declares its spots, with how often each went
// well, how fast, and how often it went wrong by being slow or by being wrong.

#include "drill_description.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace coach {

// The coach reads a trainee's latest attempts of the coached kind, this many at
// most: enough for every spot of a drill, and recent enough to follow progress.
inline constexpr int kRecentAttempts = 200;
// Behind fewer attempts than this a figure says too little, and the coach says "not
// enough yet" instead.
inline constexpr int kEnoughAttempts = 10;

struct SpotFigures {
    std::string spot;
    int attempts = 0;
    int successes = 0;
    int slow = 0;
    int wrong = 0;
    // Over the successes that have a reaction time.
    std::optional<double> medianReactionMs;

    bool enough() const { return attempts >= kEnoughAttempts; }
    int lapses() const { return slow + wrong; }
    // How the spot goes wrong most, wrong before slow when it is both as often; None
    // when it never does.
    shell::Lapse mostly() const;

    friend bool operator==(SpotFigures const&, SpotFigures const&) = default;
};

// The kind of attempt the coach reads in `drill`: the kind of its weak spots, or its
// first kind in a drill that declares none.
shell::AttemptKind coachedKind(shell::DrillDescription const& drill);

// The last kRecentAttempts attempts of `kind` among `attempts`, which come in the
// order they were made, oldest first.
std::vector<shell::Attempt> recentOf(std::span<shell::Attempt const> attempts, shell::AttemptKind kind);

// The figures of each spot that `drill` declares, in its order, over those of
// `attempts` that are of the spots' kind and at one of them.
std::vector<SpotFigures> spotsOf(shell::DrillDescription const& drill, std::span<shell::Attempt const> attempts);

// The median of `values`, the mean of the middle two for an even number of them, or
// nothing for none. Reorders `values`.
std::optional<double> medianOf(std::vector<int>& values);

// Of the spots with enough attempts that ever went wrong, the `count` weakest: the
// most lapses for their attempts first, then the lower success rate, then the
// slower median, then the drill's order.
std::vector<SpotFigures> weakestOf(std::span<SpotFigures const> spots, int count = 2);

} // namespace coach
