// The web page around the animation: its address's query, the canvas that shows the
// frames and its place in the viewport, the one line of text, and what the page tells
// whoever watches it.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/backends/cpu.h"

namespace platform::web {

// The query part of the page's address, with its leading '?' ("" when none).
std::string PageQuery();

// The browser's viewport now, in CSS pixels, and its device pixel ratio (which browser
// zoom and a move to another screen change).
struct PageViewport {
  double width = 0, height = 0;
  double pixelRatio = 1;
};
PageViewport ViewportNow();

// Puts the canvas at (left, top) in the viewport, width x height, all in CSS pixels.
void PlaceCanvas(double left, double top, double width, double height);

// Puts a finished frame on the canvas, opaque, pixel for pixel, its backing store made
// the frame's size first where it differs. Only the frame's changed rectangles are
// copied, unless `whole` (frames were finished and not shown since the last one).
void ShowFrameOnCanvas(const gfx::CpuFrame& frame, bool whole);

// Replaces the hint under the canvas with `line` and hides the canvas, which would
// otherwise stay blank.
void ShowPageError(const std::string& line);

// Moves keyboard focus to the page, so that Space works without a click first where
// the browser allows it. The focus ring stays off until the keyboard moves the focus.
void TakeKeyboardFocus();

// Whether the viewer has asked the system for less motion on screen.
bool PrefersReducedMotion();

// What the page has done so far, kept in `Module.lumora` for scripts and tests:
// frame bodies run, whether the comets move, whether a fixed run has finished. The page's
// hint follows it.
struct PageStatus {
  std::int32_t bodies = 0;
  bool moving = true;
  bool finished = false;
};
void PublishStatus(const PageStatus& status);

}  // namespace platform::web
