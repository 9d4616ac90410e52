// Curve walkers: stepping along quadratic Bezier segments and dropping trail points.
//
// Every quantity is a 32-bit float and each assignment is evaluated in single precision
// (the build keeps -ffp-contract=off, so no step is fused or widened); the counts and
// positions of the animation depend on that rounding.
#include "anim/drawer.h"

#include <cmath>

#include "anim/line_point.h"

namespace {

constexpr std::int32_t kSamplesPerSegment = 200;
constexpr float kSampleDivisor = 200.0f;     // t = step / 200

// Segment end points lie 100 px inside the 800 x 600 window (pixels, bounds included).
constexpr std::int32_t kEndMinX = 100, kEndMaxX = 700;
constexpr std::int32_t kEndMinY = 100, kEndMaxY = 500;
// Distance of a new control point from the join, pixels (bounds included).
constexpr std::int32_t kControlMin = 200, kControlMax = 350;

// Length of (dx, dy): the squares summed in single precision, the root taken of a double.
float Length(float dx, float dy) {
  const float sum = dx * dx + dy * dy;
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

}  // namespace

TDrawer::TDrawer(RandomSource& random) : random_(&random) {}

void TDrawer::Update() {
  float x = 0.0f;
  float y = 0.0f;
  float d2 = 0.0f;
  do {
    ++step;
    const float t = static_cast<float>(step) / kSampleDivisor;  // correctly rounded quotient
    x = ((1.0f - t) * (1.0f - t)) * startX + ((2.0f * t) * (1.0f - t)) * controlX + (t * t) * endX;
    y = ((1.0f - t) * (1.0f - t)) * startY + ((2.0f * t) * (1.0f - t)) * controlY + (t * t) * endY;
    d2 = (lastX - x) * (lastX - x) + (lastY - y) * (lastY - y);
  } while (!(d2 > minSpacingSquared) && step < kSamplesPerSegment);

  // `points` owns the new point; the walker keeps no reference to it.
  TLinePoint& point = *new TLinePoint();
  point.x = x;
  point.y = y;
  point.alpha = 1.0f;
  point.steps = trailSteps;
  point.SetColor(red, green, blue);

  lastX = x;
  lastY = y;
  if (step >= kSamplesPerSegment) BeginNextSegment();
}

void TDrawer::SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  red = r;
  green = g;
  blue = b;
}

void TDrawer::BeginNextSegment() {
  const float finishedStartX = startX;
  const float finishedStartY = startY;
  startX = endX;
  startY = endY;
  endX = static_cast<float>(random_->Range(kEndMinX, kEndMaxX));
  endY = static_cast<float>(random_->Range(kEndMinY, kEndMaxY));

  // The old control point seen from the join; the new one goes opposite, so the path
  // keeps its direction through the join.
  float dx = controlX - startX;
  float dy = controlY - startY;
  float len = Length(dx, dy);
  if (!(len > 0.0f)) {
    // The finished segment's control point sat on its end point, which made that
    // segment a straight run from its start to the join: keep that direction of travel
    // by looking back at its start instead. Should the start coincide too (no walker
    // state reaches that), head right.
    dx = finishedStartX - startX;
    dy = finishedStartY - startY;
    len = Length(dx, dy);
    if (!(len > 0.0f)) {
      dx = -1.0f;
      dy = 0.0f;
      len = 1.0f;
    }
  }
  dx = dx / len;
  dy = dy / len;

  const float k = static_cast<float>(random_->Range(kControlMin, kControlMax));
  controlX = startX - k * dx;
  controlY = startY - k * dy;
  step = 0;
}
