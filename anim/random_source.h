// Where the curve walkers take their random integers from.
#pragma once

#include <cstdint>

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform integer from low to high, both included.
  virtual std::int32_t Range(std::int32_t low, std::int32_t high) = 0;
};

// The program's source: the animation's Park-Miller generator (anim/random.h), seeded
// at the animation's start.
RandomSource& ProgramRandom();
