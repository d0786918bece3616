#pragma once

// A made-up record that looks like months of daily practice, the same in every
// run: for the benchmark, for pictures of scorebook, and for trying scorebook out.

#include "store.h"

#include <optional>
#include <string>
#include <string_view>

namespace record {

// Where a host's made-up sessions are played and who plays them: each session in
// one of `channels` channels spread over `networks` networks, its attempts made in
// turn by a few of `trainees` nicknames. All zero, the record of one player at a
// desktop, played nowhere.
struct SampleCommunity {
    int networks = 0;
    int channels = 0;
    int trainees = 0;
    // What follows each network's name, as a host names them (":6697").
    std::string port;
};

// A weak spot that a made-up record shows, for the coach's tests: at `spot` of the
// drill `program`, this share of the attempts of `trainee` (of everyone, when empty)
// go wrong in the way `lapse` says, as the drill's description makes them.
struct SampleWeakness {
    std::string_view program;
    std::string_view spot;
    shell::Lapse lapse = shell::Lapse::Wrong;
    std::string_view trainee;
    double share = 0.6;
};

// Fills `store` with `count` attempts in sessions of each of `drills` in turn, made
// by each drill's sample generator, spread over the `days` local days that end with
// the one of `endMs`, in one transaction per session.
void fillSample(Backend& store, int count, std::int64_t endMs, int days, shell::DrillList drills,
    SampleCommunity community = {}, std::optional<SampleWeakness> const& weakness = std::nullopt);

} // namespace record
