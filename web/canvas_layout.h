// Where the page's canvas goes in the browser's viewport and how many pixels it holds:
// the largest 4:3 area, centred, one backing pixel per physical pixel up to a cap.
#pragma once

#include <cstdint>

// The canvas holds at most this many pixels. Past it the frame body (which grows with
// the sprites' area) and the copy to the canvas no longer fit one 16 ms tick on a
// phone-class processor, so the browser enlarges a smaller frame instead.
inline constexpr std::int64_t kMaxBackingPixels = std::int64_t{1920} * 1440;

// The browser's viewport in CSS pixels and its device pixel ratio.
struct Viewport {
  double width = 0, height = 0;
  double pixelRatio = 1;
};

struct CanvasLayout {
  // The canvas's place and size in CSS pixels, on whole physical pixels.
  double left = 0, top = 0, width = 0, height = 0;
  // Its backing store in pixels: width and height times the pixel ratio, unless capped.
  int backingWidth = 0, backingHeight = 0;
  bool operator==(const CanvasLayout&) const = default;
};

// The layout for `viewport`. A viewport with no area, or a ratio that is not a positive
// number, gives an empty layout (no backing pixels).
CanvasLayout FitCanvas(const Viewport& viewport, std::int64_t maxBackingPixels = kMaxBackingPixels);
