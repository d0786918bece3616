#pragma once

// The drills of drills/list.txt that this build holds, in the list's order. CMake
// generates the source from the list, so that no other code names a drill.

#include "drill_description.h"

#include <span>
#include <string_view>

namespace practice {

shell::DrillList drills();

// What drills/list.txt says of each drill built, to hold its description to.
struct ListedDrill {
    std::string_view folder;
    std::string_view program;
};
std::span<ListedDrill const> listedDrills();

} // namespace practice
