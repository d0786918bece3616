#pragma once

// The lines of vorlash that its tests expect, stated here apart from the drill's own.

namespace beaterdrill::lines {

inline constexpr char const* kBanner = "------ Welcome To Vorlash - Qorvane -------";
inline constexpr char const* kDodge = "(W-Player-Postion)Dodges Crassle";
inline constexpr char const* kHits = "----- CRASSLE HITS PLAYER -----";
inline constexpr char const* kMisses = "----- CRASSLE MISSES PLAYER -----";

} // namespace beaterdrill::lines
