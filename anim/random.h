// The seedable random generator: Park and Miller's minimal standard, multiplier 48271.
#pragma once

#include <cstdint>

#include "anim/random_source.h"

class ParkMiller final : public RandomSource {
 public:
  static constexpr std::uint32_t kModulus = 2147483647u;  // 2^31 - 1
  static constexpr std::uint32_t kMultiplier = 48271u;
  static constexpr std::uint32_t kDefaultState = 4660u;

  // State: seed AND 2^31 - 1; 0 or 2^31 - 1 (no valid state) become 4660.
  void Seed(std::uint32_t seed);
  // Advances to the next state and returns it (1 to 2^31 - 2).
  std::uint32_t Next();
  // A uniform integer from low to high, both included: two states per draw,
  // u = (bits 2-28 of s1 * 2^26 + bits 3-28 of s2) / 2^53, low + floor(u * (high - low + 1)).
  std::int32_t Range(std::int32_t low, std::int32_t high) override;
  std::uint32_t State() const { return state_; }

 private:
  std::uint32_t state_ = kDefaultState;
};

