// The web page around the animation: its address's query, the canvas that shows the
// frames and its place in the viewport, the one line of text, and what the page tells
// whoever watches it.
#pragma once

#include <cstdint>
#include <string>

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

// Makes the canvas's backing store width x height pixels, for a back-end that draws into
// it itself (WebGL); nothing when it already is (a new size clears the canvas).
void SetCanvasBackingSize(int width, int height);

// A new canvas element in the place of the page's, with its id, attributes, place and
// keyboard focus: a canvas that once gave a WebGL context gives no 2D one.
void ReplaceCanvas();

// Puts rectangles of width x height RGBA pixels (tightly packed bytes, top row first) on
// the canvas, pixel for pixel, its backing store made width x height first where it
// differs. `rects` holds x, y, width and height of each of `count` rectangles.
void ShowRgbaOnCanvas(const std::uint8_t* rgba, int width, int height, const int* rects, int count);

// Replaces the hint under the canvas with `line` and hides the canvas, which would
// otherwise stay blank.
void ShowPageError(const std::string& line);

// A note the status line keeps before its hint while the animation runs ("" for none):
// what the page left alone in its address.
void ShowPageNote(const std::string& note);

// What the canvas is called for those who cannot see it (its aria-label).
void LabelCanvas(const std::string& label);

// Moves keyboard focus to the page, so that Space works without a click first where
// the browser allows it. The focus ring stays off until the keyboard moves the focus.
void TakeKeyboardFocus();

// Whether the viewer has asked the system for less motion on screen.
bool PrefersReducedMotion();

// What the page has done so far, kept in `Module.lumora` for scripts and tests:
// frame bodies run, whether the comets move, whether a fixed run has finished, who draws.
// The page's hint follows it.
struct PageStatus {
  std::int32_t bodies = 0;
  bool moving = true;
  bool finished = false;
  std::int64_t ticks = 0;      // the schedule's ticks so far (TicksPassed)
  const char* draw = "cpu";    // "gpu" while WebGL2 draws, "cpu" while the processor does
  std::int64_t framesDrawn = 0;  // frames put on the canvas (WebGL2 skips some while the card is busy)
};
void PublishStatus(const PageStatus& status);

}  // namespace platform::web
