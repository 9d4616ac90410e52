// The CPU back-end: our own rasteriser drawing into a frame of any size in memory.
// Supports: additive and solid (replacing) blending of bilinear or nearest, edge-clamped
// sprites, a viewport with whole-pixel offset and clipping, clears, read-back, and
// presenting only what changed. Does not support rotation, mip levels or more than one
// frame per image. Headless when created without a presenter (lumora-render, tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "gfx/backend.h"

namespace gfx {

// A finished frame handed to a presenter: XRGB8888 pixels (0x00RRGGBB), `pitch` pixels
// a row, and the rectangles that changed since the previous hand-over.
struct CpuFrame {
  const std::uint32_t* pixels;
  int width, height, pitch;
  const int* dirtyRects;  // x, y, w, h for each rectangle
  int dirtyCount;
};
using CpuPresenter = std::function<void(const CpuFrame&)>;

// A CPU back-end for a frame of width x height; `presenter` (may be empty) is called
// by Present. Draws with the fastest kernel this CPU runs.
std::unique_ptr<RenderBackend> CreateCpuBackend(int width, int height, CpuPresenter presenter = {});

// The rasteriser's kernels: portable C++, SSE2, AVX2. All give the same frame; tests and
// benchmarks pick one to check or time it.
enum class CpuKernel { Best, Scalar, Sse2, Avx2 };
bool CpuKernelAvailable(CpuKernel kernel);
const char* CpuKernelName(CpuKernel kernel);  // "best", "scalar", "sse2", "avx2"

// As CreateCpuBackend, with a chosen kernel; nullptr if this CPU cannot run it.
std::unique_ptr<RenderBackend> CreateCpuBackendWithKernel(int width, int height, CpuKernel kernel,
                                                          CpuPresenter presenter = {});

}  // namespace gfx
