// Where the curve walkers take their random integers from.
#pragma once

#include <cstdint>

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform integer from low to high, both included.
  virtual std::int32_t Range(std::int32_t low, std::int32_t high) = 0;
};

// The animation's own source is its Park-Miller generator (anim/random.h, Animation's
// `random`); tests script others.
