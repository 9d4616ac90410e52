// The animation's state, its start and the body of one frame, shared by the frame loop,
// lumora-render, the soak and the benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "anim/drawer.h"
#include "anim/random.h"
#include "anim/settings.h"

struct Animation {
  Animation() = default;
  Animation(const Animation&) = delete;  // the walkers draw from `random` where it is
  Animation& operator=(const Animation&) = delete;

  ParkMiller random;  // the walkers' generator, seeded by StartAnimation
  std::vector<std::unique_ptr<TDrawer>> drawers;  // in index order, as they are updated
  bool moving = false;  // whether the walkers go on; StartAnimation sets it, Space toggles it
  AnimationSettings settings;  // what it was started with
};

// What one frame body did, for tools and tests.
struct FrameCounts {
  std::int32_t created = 0;  // trail points made in the update phase
  std::int32_t drawn = 0;    // points drawn in the draw phase
  std::int32_t live = 0;     // points left in `points` after it
};

// The animation's start, once the drawing back-end is installed: the glow sprite's
// bytes registered (unless they are already), `points` emptied, additive blending for
// the whole run, the animation's generator seeded with `seed`, the walkers made with
// their colours (six unless `settings` says otherwise), their spacing and their trails'
// steps set from `settings`, and `moving` set. The first frame body may follow at once.
void StartAnimation(Animation& animation, std::uint32_t seed, const AnimationSettings& settings = {});

// One frame's body: clear, drawing colour white, update phase while moving, draw phase.
FrameCounts RunFrameBody(Animation& animation);
