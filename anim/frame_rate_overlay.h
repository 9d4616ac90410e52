// The frame rate drawn small in the picture's top left corner (the fps setting): frames
// counted against the front end's millisecond clock, the reading of the last two
// seconds drawn after each frame body in white.
#pragma once

#include <cstdint>
#include <string>

#include "anim/frame_rate.h"
#include "gfx/digits.h"

class FrameRateOverlay {
 public:
  // Where the reading goes and how large, in the scene's pixels.
  static constexpr float kLeft = 4.0f;
  static constexpr float kTop = 4.0f;
  static constexpr float kCell = 2.0f;

  // Counts the frame just drawn, shown at `nowMs`, and draws the latest reading over it
  // (nothing until the first two seconds have passed). The drawing state is left as
  // it was found.
  void Frame(std::uint32_t nowMs);

  const std::string& Reading() const { return reading_; }

 private:
  FrameRateMeter meter_;
  std::string reading_;  // "62.5"; empty before the first reading
  gfx::DigitFont font_;
};
