#pragma once

// What the suite knows of orbhunt's catch drill.

#include "drill_description.h"

namespace catchdrill {

// An answer to a wisket line, and a "::catches::".
inline constexpr shell::AttemptKind kFollow{"follow"};
inline constexpr shell::AttemptKind kCatch{"catch"};

// What came of an attempt: apart from the kinds, since the drill's own lines go by
// the same names.
namespace outcomes {

inline constexpr shell::Outcome kFollowed{"followed"};
// A follow that did not repeat the wisket's move.
inline constexpr shell::Outcome kMissed{"missed"};
inline constexpr shell::Outcome kCaught{"caught"};
inline constexpr shell::Outcome kNoCatch{"no catch"};

} // namespace outcomes

shell::DrillDescription const& description();

} // namespace catchdrill
