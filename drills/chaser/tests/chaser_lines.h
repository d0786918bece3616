#pragma once

// The lines of pellmark that its tests expect, stated here apart from the drill's own.

namespace chaserdrill::lines {

inline constexpr char const* kBanner = "---- Welcome To Pellmark Created By Qorvane -------";
inline constexpr char const* kBlocks = "(E-Keeper)Blocks goal";
inline constexpr char const* kMovesLeft = "(E-Keeper)Moves to left goal";
inline constexpr char const* kMovesRight = "(E-Keeper)Moves to right goal";
inline constexpr char const* kBlocked = "------- NO SCORE - BLOCKED-------";
inline constexpr char const* kNoApproach = "--------- NO SCORE - NO APPROACH ------------";
inline constexpr char const* kNoShot = "--------- NO SCORE - NO SHOT TAKEN ------------";
inline constexpr char const* kScores = "--------- !!!!!! SCORES !!!!!! ------------";

} // namespace chaserdrill::lines
