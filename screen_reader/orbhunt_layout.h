#pragma once

// Where orbhunt's controls are, for clicking them with xdotool as a player would.

namespace screenreader {

// Where a control's middle is, in pixels of the window at 96 DPI, from its place
// in twips as the window is designed.
struct Spot {
    int x;
    int y;
};
constexpr Spot middleOf(int left, int top, int width, int height)
{
    return {(left + width / 2) / 15, (top + height / 2) / 15};
}

// The "0.5 sec" and "2.5 sec" options and "Start Wisket" in the frame at (0, 360), the input
// line in the frame at (1800, 360).
constexpr Spot kHalfSecond = middleOf(0 + 360, 360 + 2460, 975, 195);
constexpr Spot kTwoAndAHalfSeconds = middleOf(0 + 360, 360 + 3360, 855, 195);
constexpr Spot kStartWisket = middleOf(0 + 240, 360 + 360, 1215, 495);
constexpr Spot kOrbhuntInput = middleOf(1800 + 120, 360 + 3840, 4575, 285);
// The oldest line of the transcript at (1920, 600), where a reader starts reading.
constexpr Spot kOldestLine = {(1920 + 4575 / 2) / 15, 600 / 15 + 6};

} // namespace screenreader
