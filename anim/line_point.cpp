// Trail points: their fading and shrinking, their drawing, and the list that owns them.
#include "anim/line_point.h"

#include <algorithm>

#include "assets/glow_image.h"
#include "gfx/graphics.h"

std::list<std::unique_ptr<TLinePoint>> points;

namespace {

// Unlinks the first element of `points` that is `point` itself, which deletes it.
// Expiring points are always at the front, so the search ends at once in practice.
void RemoveFromPoints(const TLinePoint* point) {
  const auto found = std::find_if(points.begin(), points.end(),
                                  [point](const std::unique_ptr<TLinePoint>& p) { return p.get() == point; });
  if (found != points.end()) points.erase(found);
}

}  // namespace

TLinePoint::TLinePoint() {
  EnsureGlowImage();
  // If the list cannot grow, the exception leaves the constructor and `new` frees the
  // memory; otherwise the list owns the point from here on.
  points.emplace_back(this);
}

void TLinePoint::SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  red = r;
  green = g;
  blue = b;
}

void TLinePoint::Draw() {
  gfx::SetAlpha(alpha);
  gfx::SetScale(size, size);
  gfx::SetColor(red, green, blue);
  // Without a sprite the point draws nothing but still fades on schedule.
  if (glowImage) gfx::DrawImage(*glowImage, x, y);
  // The steps, single precision on purpose: with the usual trail's 0.02f and 0.01f a
  // point's alpha reaches 13 * 2^-25 on its 51st draw and turns negative only after it,
  // so every point is drawn exactly 51 times; StepsForTrail chooses the steps of other
  // lengths with the same care.
  size = size - steps.size;
  alpha = alpha - steps.alpha;
  // Exactly 0 keeps the point one more draw; only a negative (or NaN) alpha ends it.
  // Removal deletes this point, so it must stay the very last statement.
  if (!(alpha >= 0.0f)) RemoveFromPoints(this);
}

void TLinePoint::DrawAll() {
  // Move on before drawing: a point that removes itself must not take the walk with it.
  for (auto next = points.begin(); next != points.end();) {
    TLinePoint& point = **next;
    ++next;
    point.Draw();
  }
  gfx::SetAlpha(1.0f);
  gfx::SetScale(1.0f, 1.0f);
}
