#pragma once

// The lines of orbhunt that its tests expect, stated here apart from the drill's own.

namespace catchdrill::lines {

inline constexpr char const* kBanner = "------ Welcome To Orbhunt Created By Qorvane -------";
inline constexpr char const* kNoCatch = "------ NO CATCH ------";
inline constexpr char const* kCatches = "------ CATCHES ------";
inline constexpr char const* kCaught = "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------";

} // namespace catchdrill::lines
