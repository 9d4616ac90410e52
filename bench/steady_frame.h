// The steady-state frame the benchmarks draw: the real animation from a fixed seed, run
// for 60 frames, its 60th frame's 306 sprites recorded and replayed to each renderer.
#pragma once

#include <vector>

#include "anim/frame.h"
#include "anim/scene.h"
#include "gfx/backend.h"
#include "gfx/image.h"

namespace bench {

struct SteadyFrame {
  gfx::Image sprite;                   // the glow sprite, no texture yet
  std::vector<gfx::SpriteQuad> quads;  // in drawing order, all additive
  Animation* animation = nullptr;           // the walkers, 60 frames on
};

// Runs the animation once (the first call) and returns the recorded frame. Leaves the
// animation in its steady state in `points`, for the animation benchmarks.
const SteadyFrame& GetSteadyFrame();

inline constexpr int kFrameWidth = kSceneWidth, kFrameHeight = kSceneHeight;

}  // namespace bench
