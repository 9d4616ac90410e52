// The drawing back-end of the page: the CPU back-end drawing the scene into the canvas's
// backing store through the same fitted view as the window's, following the viewport.
#pragma once

#include <memory>

#include "gfx/backend.h"
#include "gfx/backends/cpu.h"

// Before each frame is drawn, the canvas is placed on the largest 4:3 area of the
// viewport and the frame made the canvas's backing size (one pixel per physical pixel up
// to the cap), with the view fitted to it; finished frames go to `presenter`.
std::unique_ptr<gfx::RenderBackend> CreatePageCanvasBackend(gfx::CpuPresenter presenter);
