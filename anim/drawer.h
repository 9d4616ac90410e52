// Curve walkers: the glowing things that travel an endless chain of quadratic Bezier segments.
#pragma once

#include <cstdint>

#include "anim/random_source.h"
#include "anim/settings.h"

class TDrawer {
 public:
  std::uint8_t red = 0, green = 0, blue = 0;
  float startX = 0.0f, startY = 240.0f;    // P0 of the current segment
  float controlX = 0.0f, controlY = 0.0f;  // P1
  float endX = 400.0f, endY = 300.0f;      // P2
  std::int32_t step = 1000;                // last sample taken; 200 samples a segment
  float lastX = 0.0f, lastY = 0.0f;        // the newest trail point dropped
  float minSpacingSquared = 49.0f;         // (7 px)^2 at speed 1: MinSpacingSquared(speed)

  TrailSteps trailSteps = kUsualTrailSteps;  // what its trail points lose a draw: StepsForTrail(trail)

  // `random` supplies the segment draws: the animation's generator, or a test's script.
  explicit TDrawer(RandomSource& random);

  // Advances to the next sample farther than the spacing (7 px at speed 1) from the last
  // trail point (or to the segment's end) and drops exactly one trail point there.
  void Update();
  void SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);

 private:
  void BeginNextSegment();
  RandomSource* random_;
};
