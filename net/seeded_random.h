#pragma once

#include "environment.h"

#include <random>

namespace net {

// The jitter of a connection's retries, drawn apart from the drills' own random
// sequence and seeded afresh, so that programs restarted together do not retry
// together.
class SeededRandom final : public core::RandomSource {
public:
    SeededRandom() : engine_(std::random_device{}()) {}
    double next() override { return static_cast<double>(engine_()) * 0x1p-32; }

private:
    std::mt19937 engine_;
};

} // namespace net
