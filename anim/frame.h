// The animation's state and the body of one frame, shared by the program and lumora-render.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "anim/drawer.h"

struct Animation {
  std::array<std::unique_ptr<TDrawer>, 6> drawers;
  bool moving = true;
};

// What one frame body did, for tools and tests.
struct FrameCounts {
  std::int32_t created = 0;  // trail points made in the update phase
  std::int32_t drawn = 0;    // points drawn in the draw phase
  std::int32_t live = 0;     // points left in `points` after it
};

// Creates the six walkers in index order, gives them their colours and sets moving.
// Called after the random generator is seeded and the frame timer created.
void CreateDrawers(Animation& animation, RandomSource& random = ProgramRandom());

// One frame's body: clear, drawing colour white, update phase while moving, draw phase.
FrameCounts RunFrameBody(Animation& animation);
