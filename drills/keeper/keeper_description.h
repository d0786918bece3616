#pragma once

// What the suite knows of wardhold's keeper drill.

#include "drill_description.h"

namespace keeperdrill {

// A play of the enemy chaser that ended.
inline constexpr shell::AttemptKind kSave{"save"};

// What came of an attempt: apart from the kinds, since the drill's own lines go by
// the same names.
namespace outcomes {

// Blocked by the trainee.
inline constexpr shell::Outcome kBlocked{"blocked"};
inline constexpr shell::Outcome kNotReady{"not ready"};
inline constexpr shell::Outcome kChaserScored{"chaser scored"};
inline constexpr shell::Outcome kPass{"pass"};

} // namespace outcomes

// The enemy chaser's plays, as the record names the play of each save.
namespace plays {

inline constexpr std::string_view kLeftGoal{"left goal"};
inline constexpr std::string_view kCenterGoal{"center goal"};
inline constexpr std::string_view kRightGoal{"right goal"};
inline constexpr std::string_view kPass{"pass"};

} // namespace plays

shell::DrillDescription const& description();

} // namespace keeperdrill
