#pragma once

// What the coach tells a trainee of a drill: the figures of each weak spot, the two
// weakest, and the pace, in the words that scorebook, drillhost and the team page
// show alike.

#include "pace.h"
#include "weak_spots.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace coach {

struct Advice {
    // How many of the trainee's recent attempts of the coached kind it reads.
    int attempts = 0;
    // Each spot the drill declares, in its order.
    std::vector<SpotFigures> spots;
    // The two weakest, weakest first; fewer when fewer went wrong.
    std::vector<SpotFigures> weakest;
    Pace pace;
};

// The advice of `drill` over `attempts`, the trainee's attempts as the record holds
// them, oldest first and of any kind: it reads the latest kRecentAttempts of the
// coached kind.
Advice adviceOf(shell::DrillDescription const& drill, std::span<shell::Attempt const> attempts);

// "40 follows", "1 follow": a count of the coached kind, in the drill's words.
std::string attemptsText(shell::DrillDescription const& drill, int count);
// "slow", "wrong", or empty for None.
std::string_view lapseWord(shell::Lapse lapse);
// "88%" of `part` in `whole`.
std::string percentText(int part, int whole);
// "12 of 30 followed (40%), median 1380 ms, wrong 18, slow 0", or "not enough yet (4)".
std::string spotFiguresText(shell::DrillDescription const& drill, SpotFigures const& spot);
// The two weakest spots in one sentence: "Weakest moves: ::loop the loop:: (12 of 30
// followed, mostly wrong) and ::up:: (...)." Empty for a drill without spots.
std::string weakestText(shell::DrillDescription const& drill, Advice const& advice);
// The pace in one sentence: "Pace: 1.5 sec, where 27 of 29 were followed (93%)."
std::string paceText(shell::DrillDescription const& drill, Advice const& advice);

} // namespace coach
