// The drawing back-end of the page: the CPU back-end drawing the scene into the canvas's
// backing store through the same fitted view as the window's, following the viewport.
#pragma once

#include <memory>

#include "gfx/backend.h"
#include "gfx/backends/cpu.h"

namespace platform {
class DrawableBackend;
}

// Before each frame is drawn, the canvas is placed on the largest 4:3 area of the
// viewport and the frame made the canvas's backing size (one pixel per physical pixel up
// to the cap), with the view fitted to it.
class PageCanvasBackend {
 public:
  PageCanvasBackend();
  ~PageCanvasBackend();
  PageCanvasBackend(const PageCanvasBackend&) = delete;
  PageCanvasBackend& operator=(const PageCanvasBackend&) = delete;

  // The back-end to install in the drawing layer.
  gfx::RenderBackend* Backend();

  // The frame the last present finished, at the size it was drawn at.
  gfx::CpuFrame FinishedFrame() const;

 private:
  gfx::CpuBackend* cpu_ = nullptr;  // the CPU back-end drawing now, owned by `drawable_`
  std::unique_ptr<platform::DrawableBackend> drawable_;
};
