// The canvas's layout: the 4:3 area in physical pixels first, so that its CSS size times
// the pixel ratio is a whole number of pixels and its corner falls on a pixel.
#include "web/canvas_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t kAspectWidth = 4;  // the scene's 800 x 600
constexpr std::int64_t kAspectHeight = 3;
constexpr double kLargestSide = 1 << 20;  // pixels; larger viewports are not believed

// Whole physical pixels across a length in CSS pixels; a sliver of rounding noise in the
// product does not lose a pixel.
std::int64_t PhysicalPixels(double cssLength, double ratio) {
  return static_cast<std::int64_t>(std::floor(std::min(cssLength * ratio, kLargestSide) + 1e-6));
}

std::int64_t ShrunkSide(std::int64_t side, double shrink) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(static_cast<double>(side) * shrink + 1e-6)));
}

}  // namespace

CanvasLayout FitCanvas(const Viewport& viewport, std::int64_t maxBackingPixels) {
  const double ratio = viewport.pixelRatio;
  if (!(ratio > 0) || !std::isfinite(ratio) || !(viewport.width > 0) || !(viewport.height > 0)) return {};
  const std::int64_t screenWidth = PhysicalPixels(viewport.width, ratio);
  const std::int64_t screenHeight = PhysicalPixels(viewport.height, ratio);
  const std::int64_t width = std::min(screenWidth, screenHeight * kAspectWidth / kAspectHeight);
  const std::int64_t height = std::min(screenHeight, screenWidth * kAspectHeight / kAspectWidth);
  if (width <= 0 || height <= 0) return {};

  CanvasLayout layout;
  layout.left = static_cast<double>((screenWidth - width) / 2) / ratio;
  layout.top = static_cast<double>((screenHeight - height) / 2) / ratio;
  layout.width = static_cast<double>(width) / ratio;
  layout.height = static_cast<double>(height) / ratio;
  std::int64_t backingWidth = width, backingHeight = height;
  if (maxBackingPixels > 0 && backingWidth * backingHeight > maxBackingPixels) {
    // Both sides by the same factor; a rounding error in its square root may not cost a
    // pixel, nor take the area past the cap.
    const double shrink = std::sqrt(static_cast<double>(maxBackingPixels) / static_cast<double>(width * height));
    backingWidth = ShrunkSide(width, shrink);
    backingHeight = ShrunkSide(height, shrink);
    while (backingWidth * backingHeight > maxBackingPixels) {
      if (backingWidth * kAspectHeight >= backingHeight * kAspectWidth) {
        --backingWidth;
      } else {
        --backingHeight;
      }
    }
  }
  layout.backingWidth = static_cast<int>(backingWidth);
  layout.backingHeight = static_cast<int>(backingHeight);
  return layout;
}
