// The random generator: against std::minstd_rand, seeding edge cases, inclusive range
// bounds, and each animation's walkers drawing from their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

#include "anim/frame.h"
#include "anim/line_point.h"
#include "anim/random.h"

namespace {

constexpr std::uint64_t kModulus = 2147483647u;  // 2^31 - 1
constexpr std::uint64_t kMultiplier = 48271u;

// The state that the next call of Next() turns into `state`: state / 48271 mod 2^31 - 1.
std::uint32_t StateBefore(std::uint32_t state) {
  // 48271^(m - 2) mod m is 48271's inverse, m being prime.
  std::uint64_t inverse = 1, base = kMultiplier, exponent = kModulus - 2;
  while (exponent > 0) {
    if (exponent & 1) inverse = inverse * base % kModulus;
    base = base * base % kModulus;
    exponent >>= 1;
  }
  return static_cast<std::uint32_t>(state * inverse % kModulus);
}

TEST(ParkMiller, StatesFollowTheMinimalStandardSequence) {
  for (std::uint32_t seed : {1u, 4660u, 12345u, 2147483646u}) {
    ParkMiller generator;
    generator.Seed(seed);
    std::minstd_rand oracle(seed);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(generator.Next(), oracle()) << "seed " << seed << ", step " << i;
  }
}

TEST(ParkMiller, StartsAt4660BeforeSeeding) {
  ParkMiller generator;
  EXPECT_EQ(generator.State(), 4660u);
  std::minstd_rand oracle(4660u);
  EXPECT_EQ(generator.Next(), oracle());
}

TEST(ParkMiller, SeedKeepsTheLow31BitsAndReplacesTheTwoInvalidStates) {
  struct Case {
    std::uint32_t seed, state;
  };
  const Case cases[] = {
      {0u, 4660u},                    // no valid state
      {2147483647u, 4660u},           // 2^31 - 1: no valid state
      {4294967295u, 4660u},           // 2^32 - 1: low 31 bits all 1
      {2147483648u, 4660u},           // 2^31: low 31 bits all 0
      {2147483649u, 1u},              // 2^31 + 1
      {1u, 1u},
      {2147483646u, 2147483646u},     // 2^31 - 2, the highest valid state
      {4294967294u, 2147483646u},     // 2^32 - 2
      {123456789u, 123456789u},
  };
  for (const Case& c : cases) {
    ParkMiller generator;
    generator.Seed(c.seed);
    EXPECT_EQ(generator.State(), c.state) << "seed " << c.seed;
  }
}

TEST(ParkMiller, RangeReachesBothInclusiveBounds) {
  struct Bounds {
    std::int32_t low, high;
  };
  const Bounds ranges[] = {{100, 700}, {100, 500}, {200, 350}, {0, 1}, {-5, 5}, {INT32_MIN, INT32_MAX}};
  // The draw's first state with bits 2-28 all 0 gives the smallest fraction; with
  // them all 1, a fraction above 1 - 2^-27, which any span up to 2^27 maps to `high`.
  const std::uint32_t smallest = StateBefore(1u);
  const std::uint32_t largest = StateBefore((1u << 29) - 1u);
  for (const Bounds& r : ranges) {
    ParkMiller generator;
    generator.Seed(smallest);
    EXPECT_EQ(generator.Range(r.low, r.high), r.low) << r.low << ".." << r.high;
    if (static_cast<std::int64_t>(r.high) - r.low < (std::int64_t{1} << 27)) {
      generator.Seed(largest);
      EXPECT_EQ(generator.Range(r.low, r.high), r.high) << r.low << ".." << r.high;
    }
  }
}

TEST(ParkMiller, RangeUsesTwoStatesAndCoversEveryValueInsideTheBounds) {
  ParkMiller generator;
  generator.Seed(2024u);
  std::minstd_rand oracle(2024u);
  std::set<std::int32_t> seen;
  for (int i = 0; i < 200000; ++i) {
    const std::int32_t value = generator.Range(100, 700);
    ASSERT_GE(value, 100);
    ASSERT_LE(value, 700);
    seen.insert(value);
    oracle.discard(2);
  }
  EXPECT_EQ(seen.size(), 601u);
  EXPECT_EQ(generator.Next(), oracle());  // exactly two states per draw
}

// Each animation's walkers draw from its own generator, seeded at its start: a segment
// change of one animation's walker (three draws, two states each) leaves another's
// generator where its seed put it.
TEST(ParkMiller, TheWalkersDrawFromTheirAnimationsOwnSeededGenerator) {
  ParkMiller expected;
  expected.Seed(20240611u);
  const std::uint32_t seededState = expected.State();
  Animation walked, still;
  StartAnimation(walked, 20240611u);
  StartAnimation(still, 20240611u);
  EXPECT_EQ(walked.random.State(), seededState);
  TDrawer& walker = *walked.drawers[0];
  walker.step = 199;  // the next sample ends the segment
  walker.Update();
  for (int state = 0; state < 6; ++state) expected.Next();
  EXPECT_EQ(walked.random.State(), expected.State());
  EXPECT_EQ(still.random.State(), seededState);
  points.clear();
}

}  // namespace
