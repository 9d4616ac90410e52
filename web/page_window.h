// The page's window as the display sees it: the canvas, placed on the largest 4:3 area of
// the viewport, its backing size (one pixel per physical pixel up to the cap) the
// frame's size in pixels.
#pragma once

#include <optional>

#include "platform/display/display_window.h"
#include "web/canvas_layout.h"

class PageWindow final : public platform::DisplayWindow {
 public:
  // Always shown: the browser stops calling a page it does not show.
  platform::WindowState State() const override { return platform::WindowState::Shown; }

  // The canvas placed for the viewport now; its backing size, nothing while the viewport
  // has no area (the frame then keeps its size).
  std::optional<platform::PixelSize> DrawableSize() const override;

 private:
  mutable CanvasLayout placed_;  // where the canvas was last put, so it moves only when the layout changes
};
