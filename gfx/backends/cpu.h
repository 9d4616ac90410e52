// The CPU back-end: our own rasteriser drawing into a frame of any size in memory.
// Supports: additive and solid (replacing) blending of bilinear or nearest, edge-clamped
// sprites, a viewport with whole-pixel offset and clipping, clears, read-back, and
// presenting only what changed. Does not support rotation, mip levels or more than one
// frame per image. Headless when created without a presenter (lumora-render, tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "gfx/backend.h"
#include "gfx/raster/kernel.h"

namespace gfx {

// A rectangle of pixels: its top-left pixel and its size.
struct Rect {
  int x, y, width, height;
};

// A finished frame handed to a presenter: XRGB8888 pixels (0x00RRGGBB), `pitch` pixels
// a row, and the rectangles that changed since the previous hand-over.
struct CpuFrame {
  const std::uint32_t* pixels;
  int width, height, pitch;
  std::span<const Rect> dirty;
};
using CpuPresenter = std::function<void(const CpuFrame&)>;

// `count` XRGB8888 pixels as tightly packed 8-bit RGB in `rgb`, in the same order.
void XrgbToRgb(const std::uint32_t* pixels, std::size_t count, std::vector<std::uint8_t>& rgb);

// A CPU back-end for a frame of width x height; `presenter` (may be empty) is called
// by Present. Draws with the fastest kernel this CPU runs.
std::unique_ptr<RenderBackend> CreateCpuBackend(int width, int height, CpuPresenter presenter = {});

// As CreateCpuBackend, drawing into `memory` instead of a frame of its own (a window's
// shared image, shown without a copy): width x height pixels, rows `width` apart, then
// raster::kRowSlack spare pixels, all black, owned by the caller and kept for the
// back-end's life. The frame handed to the presenter is that memory.
std::unique_ptr<RenderBackend> CreateCpuBackendInMemory(std::uint32_t* memory, int width, int height,
                                                        CpuPresenter presenter);

// Where each frame is drawn, asked at every Clear (the start of a frame): memory laid out
// as for CreateCpuBackendInMemory that holds the pixels the back-end left in the last
// memory it drew into (the caller copies them there), or nullptr when none is free now:
// that frame is then skipped whole (nothing drawn or presented) and the next Clear asks
// again. Before the first frame the pixels are black.
using FrameMemory = std::function<std::uint32_t*()>;

// As CreateCpuBackendInMemory, drawing each frame where `memory` says (a window's
// buffers, which take turns with the compositor reading them).
std::unique_ptr<RenderBackend> CreateCpuBackendInBuffers(FrameMemory memory, int width, int height,
                                                         CpuPresenter presenter);

// As CreateCpuBackend, with a chosen kernel; nullptr if this CPU cannot run it.
std::unique_ptr<RenderBackend> CreateCpuBackendWithKernel(int width, int height, raster::Kernel kernel,
                                                          CpuPresenter presenter = {});

}  // namespace gfx
