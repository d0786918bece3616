#pragma once

// The lines of wardhold that its tests expect, stated here apart from the drill's own.

namespace keeperdrill::lines {

inline constexpr char const* kBanner = "------ Welcome To Wardhold Created By Qorvane -------";
inline constexpr char const* kReaches = "(E-Chaser)Reaches";
inline constexpr char const* kGrabs = "(E-Chaser)Grabs";
inline constexpr char const* kStopped = "--------- Chaser STOPPED -------";
inline constexpr char const* kBlocksGoal = "---------- KEEPER BLOCKS GOAL --------";
inline constexpr char const* kNotReady = "---- KEEPER NOT READY ----";
inline constexpr char const* kChaserScores = "----- Chaser Scores -----";

} // namespace keeperdrill::lines
