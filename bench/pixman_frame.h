// The library anchor: pixman drawing the same frame with bilinear ADD compositing of the
// sprite padded to 18 x 18 by repeating its edge texels (every tap inside, same pixels).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/steady_frame.h"

namespace bench {

// How the tint reaches pixman.
enum class PixmanArrangement {
  SolidThroughSpriteMask,  // source: solid tint colour; mask: the sprite's alpha (a8), transformed
  SpriteThroughTintMask,   // source: the white sprite (a8r8g8b8), transformed; mask: solid tint, per channel
};

class PixmanFrame {
 public:
  PixmanFrame(const SteadyFrame& frame, PixmanArrangement arrangement);
  ~PixmanFrame();
  PixmanFrame(const PixmanFrame&) = delete;
  PixmanFrame& operator=(const PixmanFrame&) = delete;

  // Clears the whole frame to black and composites every sprite.
  void Draw();
  // The frame as tightly packed RGB.
  std::vector<std::uint8_t> Rgb() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bench
