// The memory floor of one steady frame: a saturating read-modify-write of exactly the
// pixels the frame's sprites cover, each as often as a sprite covers it, with no sampling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/raster/raster.h"

namespace bench {

// Writes `bytes` from `data` back to memory and drops them from every cache level.
void EvictFromCaches(const void* data, std::size_t bytes);

class MemoryFloor {
 public:
  // The covered rectangles of `quads` in a width x height frame.
  MemoryFloor(const std::vector<gfx::SpriteQuad>& quads, int width, int height);

  // Adds one level to every channel of every covered pixel, saturating, rectangle by
  // rectangle as the sprites come.
  void AddOnce();
  // Writes the whole frame back to memory and drops it from every cache level.
  void EvictFrame();

  long TouchedPixels() const { return touched_; }

 private:
  std::vector<gfx::raster::PixelRect> rects_;
  std::vector<std::uint32_t> pixels_;
  int width_;
  long touched_ = 0;
};

}  // namespace bench
