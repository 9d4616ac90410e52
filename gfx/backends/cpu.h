// The CPU back-end: our own rasteriser drawing into a frame of any size in memory, tile
// by tile, on one thread or several. Supports: additive blending of bilinear,
// edge-clamped, single-colour sprites (the glow sprite, tinted), a viewport with
// whole-pixel offset and clipping, clears, read-back, and finishing each frame with the
// rectangles that changed since the one before. Does not support solid blending, nearest
// sampling, multi-coloured textures, rotation or mip levels: such sprites draw nothing.
// Whoever shows its frames takes them from it; it never calls anyone.
#pragma once

#include <cstdint>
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

// A finished frame: XRGB8888 pixels (0x00RRGGBB), `pitch` pixels a row, and the
// rectangles that changed since the frame finished before it.
struct CpuFrame {
  const std::uint32_t* pixels;
  int width, height, pitch;
  std::span<const Rect> dirty;
};

// The CPU back-end, as those who show its frames see it.
class CpuBackend : public RenderBackend {
 public:
  // The frame the last FinishFrame finished, with the rectangles changed since the one
  // before it (all of the frame for the first). Valid until the next drawing call.
  virtual CpuFrame FinishedFrame() const = 0;

  // From the next drawing call on, the frame is drawn in `memory`, laid out as for
  // CreateCpuBackendInMemory and kept by the caller for as long as it is drawn in, which
  // holds the pixels of the frame last finished (a window's buffers, which take turns
  // with the window system reading them, each brought up to date before it is drawn in)
  // or black: a clear clears only what was drawn, so the next frame comes out the same.
  virtual void DrawInto(std::uint32_t* memory) = 0;
};

// Pixels of the memory a width x height frame is drawn into: rows `width` apart, then
// the spare pixels the rasteriser may overrun into after the last row.
constexpr std::size_t CpuFrameMemoryPixels(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + raster::kRowSlack;
}

// How a frame's pixels go out as bytes: red, green, blue, and for Rgba an opaque alpha.
enum class ByteLayout { Rgb, Rgba };

// The width x height XRGB8888 pixels at `pixels`, rows `pitch` pixels apart, as tightly
// packed 8-bit bytes in `layout`, top row first: what pictures, videos and a canvas take.
void XrgbToBytes(const std::uint32_t* pixels, int width, int height, int pitch, ByteLayout layout,
                 std::vector<std::uint8_t>& bytes);

// How a CPU back-end shares out the drawing of its frames.
struct CpuDrawing {
  // The most threads drawing one frame, the calling thread among them; 1 draws on the
  // calling thread alone, each sprite whole, as they come.
  int threads = 1;
  // Pixels a frame's sprites cover (summed) from which it is drawn in tiles shared among
  // the threads: about half a frame period of drawing on one thread, which is more than
  // one thread can be sure of keeping up with. Below it a frame is drawn on one, which
  // costs less processor time than tiles and another thread (the usual frame covers 1.1
  // million pixels, --comets 60 --trail 255 55 million at 800 x 600, 178 million at
  // 1920 x 1080).
  long long parallelPixels = 64'000'000;
  // 0: tiles are handed out costliest first; otherwise in an order shuffled with this
  // seed. The frame is the same either way, as with any number of threads.
  std::uint32_t shuffleSeed = 0;
};

// The drawing threads of the CPU back-ends made from now on, at least 1 (the default):
// the number of processors the process may run on, or its user's choice, as a front end
// is told it.
void SetCpuDrawingThreads(int threads);
int CpuDrawingThreads();

// A CPU back-end for a frame of width x height, in memory of its own. Draws with the
// fastest kernel this CPU runs, on CpuDrawingThreads() threads.
std::unique_ptr<CpuBackend> CreateCpuBackend(int width, int height);

// As CreateCpuBackend, drawing into `memory` instead of a frame of its own (a window's
// shared image, shown without a copy): CpuFrameMemoryPixels(width, height) pixels, all
// black, owned by the caller and kept for the back-end's life. Its finished frames are
// that memory.
std::unique_ptr<CpuBackend> CreateCpuBackendInMemory(std::uint32_t* memory, int width, int height);

// As CreateCpuBackend, with a chosen kernel; nullptr if this CPU cannot run it.
std::unique_ptr<CpuBackend> CreateCpuBackendWithKernel(int width, int height, raster::Kernel kernel);

// As CreateCpuBackendWithKernel, shared out as `drawing` says.
std::unique_ptr<CpuBackend> CreateCpuBackendWithDrawing(int width, int height, raster::Kernel kernel,
                                                        const CpuDrawing& drawing);

}  // namespace gfx
