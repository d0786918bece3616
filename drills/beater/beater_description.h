#pragma once

// What the suite knows of vorlash's beater drill.

#include "drill_description.h"

namespace beaterdrill {

// An opening hit that the dodge judged.
inline constexpr shell::AttemptKind kHit{"hit"};

// What came of an attempt: apart from the kinds, since the drill's own lines go by
// the same names.
namespace outcomes {

inline constexpr shell::Outcome kHits{"hits"};
inline constexpr shell::Outcome kMisses{"misses"};

} // namespace outcomes

shell::DrillDescription const& description();

} // namespace beaterdrill
