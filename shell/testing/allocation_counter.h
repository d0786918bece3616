#pragma once

#include <cstdint>

namespace shell::testing {

// The number of blocks that operator new has handed out and operator delete has not
// taken back yet, counted by the test executable that links the counter.
std::int64_t liveAllocations();

} // namespace shell::testing
