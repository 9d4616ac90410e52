// The web page around the animation: its address's query, the canvas that shows the
// frames, the one line of text under it, and what the page tells whoever watches it.
#pragma once

#include <cstdint>
#include <string>

namespace platform::web {

// The query part of the page's address, with its leading '?' ("" when none).
std::string PageQuery();

// Puts width x height RGBA pixels (tightly packed bytes, top row first) on the canvas,
// pixel for pixel.
void ShowRgbaOnCanvas(const std::uint8_t* rgba, int width, int height);

// Replaces the hint under the canvas with `line` and hides the canvas, which would
// otherwise stay blank.
void ShowPageError(const std::string& line);

// Moves keyboard focus to the page, so that Space works without a click first where
// the browser allows it.
void TakeKeyboardFocus();

// What the page has done so far, kept in `Module.lumora` for scripts and tests:
// frame bodies run, whether the comets move, whether a fixed run has finished.
struct PageStatus {
  std::int32_t bodies = 0;
  bool moving = true;
  bool finished = false;
};
void PublishStatus(const PageStatus& status);

}  // namespace platform::web
