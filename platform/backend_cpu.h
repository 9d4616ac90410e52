// The CPU back-end: our own rasteriser drawing into an 800 x 600 frame in memory.
// Supports: additive and solid blending of bilinear or nearest, edge-clamped sprites,
// clears, read-back. Headless when created without a presenter (lumora-render, tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/backend.h"

namespace platform {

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
// by Present.
std::unique_ptr<RenderBackend> CreateCpuBackend(int width, int height, CpuPresenter presenter = {});

}  // namespace platform
