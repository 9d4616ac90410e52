// Space pressed on a script rather than a keyboard: the frames at whose end it is
// noticed, as lumora-render's --toggle and the page's ?toggle= give them, so that a run
// from the same seed and the same frames is the same run wherever it is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "anim/frame.h"

class SpaceScript {
 public:
  // `frames` increasing, each from 1.
  explicit SpaceScript(std::vector<std::int32_t> frames) : frames_(std::move(frames)) {}

  // Frame `frame` has ended: Space noticed at its end stops the walkers, or sets them
  // going again, from the next frame on. Frames are told in order, each once.
  void FrameEnded(std::int64_t frame, Animation& animation);

 private:
  std::vector<std::int32_t> frames_;
  std::size_t next_ = 0;  // the first of `frames_` not yet reached
};
