#pragma once

// What the suite knows of pellmark's chaser drill.

#include "drill_description.h"

namespace chaserdrill {

// An attack that drew a verdict.
inline constexpr shell::AttemptKind kAttack{"attack"};

// What came of an attempt: apart from the kinds, since the drill's own lines go by
// the same names.
namespace outcomes {

inline constexpr shell::Outcome kScores{"scores"};
// Blocked by the enemy keeper.
inline constexpr shell::Outcome kBlocked{"blocked"};
inline constexpr shell::Outcome kNoShotTaken{"no shot taken"};
inline constexpr shell::Outcome kNoApproach{"no approach"};

} // namespace outcomes

shell::DrillDescription const& description();

} // namespace chaserdrill
