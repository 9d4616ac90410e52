// The animation's state, its start and the body of one frame, shared by the frame loop,
// lumora-render, the soak and the benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "anim/drawer.h"

struct Animation {
  std::array<std::unique_ptr<TDrawer>, 6> drawers;
  bool moving = false;  // whether the walkers go on; StartAnimation sets it, Space toggles it
};

// What one frame body did, for tools and tests.
struct FrameCounts {
  std::int32_t created = 0;  // trail points made in the update phase
  std::int32_t drawn = 0;    // points drawn in the draw phase
  std::int32_t live = 0;     // points left in `points` after it
};

// The animation's start, once the drawing back-end is installed: the glow sprite's
// bytes registered (unless they are already), `points` emptied, additive blending for
// the whole run, the program's generator seeded with `seed`, the six walkers made with
// their colours, and `moving` set. The first frame body may follow at once.
void StartAnimation(Animation& animation, std::uint32_t seed);

// One frame's body: clear, drawing colour white, update phase while moving, draw phase.
FrameCounts RunFrameBody(Animation& animation);
