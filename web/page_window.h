// The page's window as the display sees it: the canvas, placed on the largest 4:3 area of
// the viewport, its backing size (one pixel per physical pixel up to the cap of whoever
// draws) the frame's size in pixels.
#pragma once

#include <cstdint>
#include <optional>

#include "gfx/backend.h"
#include "platform/display/display_window.h"
#include "web/canvas_layout.h"

class PageWindow final : public platform::DisplayWindow {
 public:
  // The canvas the processor draws for, up to kMaxBackingPixels: the canvas presenter
  // gives it the frame's size as it copies each frame.
  PageWindow() = default;

  // The canvas `webgl` draws into, up to kMaxGpuBackingPixels: its backing store is made
  // the size here, and the frame is the drawing buffer the browser gave for it (smaller,
  // should it not have that much).
  explicit PageWindow(const gfx::RenderBackend& webgl) : webgl_(&webgl), maxPixels_(kMaxGpuBackingPixels) {}

  // Shown, unless a fixed run is between the frames it shows: those are not drawn at all.
  // (The browser stops calling a page it does not show.)
  platform::WindowState State() const override {
    return showsNext_ ? platform::WindowState::Shown : platform::WindowState::Hidden;
  }

  // The canvas placed for the viewport now; its backing size, nothing while the viewport
  // has no area (the frame then keeps its size).
  std::optional<platform::PixelSize> DrawableSize() const override;

  // Whether the next frame is shown.
  void ShowNextFrame(bool shown) { showsNext_ = shown; }

 private:
  const gfx::RenderBackend* webgl_ = nullptr;  // the WebGL back-end drawing into the canvas, if it is that
  std::int64_t maxPixels_ = kMaxBackingPixels;
  bool showsNext_ = true;
  mutable CanvasLayout placed_;  // where the canvas was last put, so it moves only when the layout changes
};
