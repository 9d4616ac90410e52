// Park and Miller's minimal-standard generator and its inclusive range draw.
#include "anim/random.h"

#include <cmath>

// Steps a single multiplicative state and turns two successive steps into one 53-bit fraction per
// draw, so an equal seed and equal calls repeat the same integers.
void ParkMiller::Seed(std::uint32_t seed) {
  state_ = seed & kModulus;
  if (state_ == 0 || state_ == kModulus) state_ = kDefaultState;
}

std::uint32_t ParkMiller::Next() {
  // 48271 times a 31-bit state can overflow 32 bits, hence the 64-bit product.
  state_ = static_cast<std::uint32_t>((std::uint64_t{kMultiplier} * state_) % kModulus);
  return state_;
}

std::int32_t ParkMiller::Range(std::int32_t low, std::int32_t high) {
  constexpr double kTwoTo26 = 67108864.0;
  constexpr double kTwoTo53 = 9007199254740992.0;
  const std::uint32_t s1 = Next();
  const std::uint32_t s2 = Next();
  const std::uint32_t a = (s1 >> 2) & ((1u << 27) - 1);  // bits 2-28
  const std::uint32_t b = (s2 >> 3) & ((1u << 26) - 1);  // bits 3-28
  const double u = (a * kTwoTo26 + b) / kTwoTo53;        // exact: 53 bits, 0 <= u < 1
  const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
  // A full-range draw offsets by up to 2^32 - 1, beyond int32.
  return static_cast<std::int32_t>(low + static_cast<std::int64_t>(std::floor(u * span)));
}

