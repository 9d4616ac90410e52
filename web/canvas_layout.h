// Where the page's canvas goes in the browser's viewport and how many pixels it holds:
// the largest 4:3 area, centred, one backing pixel per physical pixel up to a cap.
#pragma once

#include <cstdint>

// Drawn on the processor, the canvas holds at most this many pixels, 1024 x 768: the
// frame body and the copy to the canvas grow with its area, and on a phone-class processor
// (the benchmark machine's browser with its CPU throttled 4x, scripts/bench-web.sh) this
// area is the largest whose body and copy leave the browser room to paint within one 16 ms
// tick. Past it the browser enlarges a frame of this many pixels.
inline constexpr std::int64_t kMaxBackingPixels = std::int64_t{1024} * 768;

// Drawn by the graphics card, which takes the processor's place, at most 3840 x 2880: the
// largest 4:3 area of a 5K screen, past that of a 4K screen (2880 x 2160); what the card
// fills grows with the area (each sprite covers some 300 x 300 pixels there), and past
// it the browser enlarges a frame of this many pixels.
inline constexpr std::int64_t kMaxGpuBackingPixels = std::int64_t{3840} * 2880;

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
