// The body of one frame and the creation of the six walkers.
#include "anim/frame.h"

#include "anim/line_point.h"
#include "gfx/graphics.h"

namespace {

struct WalkerColour {
  std::uint8_t red, green, blue;
};

// Walkers 0 to 5: green, blue, red, yellow, cyan, magenta.
constexpr std::array<WalkerColour, 6> kWalkerColours{{
    {32, 128, 32}, {32, 32, 128}, {128, 32, 32}, {128, 128, 32}, {32, 128, 128}, {128, 32, 128}}};

}  // namespace

void CreateDrawers(Animation& animation, RandomSource& random) {
  for (auto& drawer : animation.drawers) drawer = std::make_unique<TDrawer>(random);
  for (std::size_t i = 0; i < animation.drawers.size(); ++i) {
    animation.drawers[i]->SetColor(kWalkerColours[i].red, kWalkerColours[i].green, kWalkerColours[i].blue);
  }
  animation.moving = true;
}

FrameCounts RunFrameBody(Animation& animation) {
  FrameCounts counts;
  gfx::ClearScreen();
  gfx::SetColor(255, 255, 255);

  // Update phase: each walker drops one trail point, in index order.
  if (animation.moving) {
    for (auto& drawer : animation.drawers) drawer->Update();
    counts.created = static_cast<std::int32_t>(animation.drawers.size());
  }

  // Draw phase: every live point once, oldest first; expired points leave the list.
  counts.drawn = static_cast<std::int32_t>(points.size());
  TLinePoint::DrawAll();
  counts.live = static_cast<std::int32_t>(points.size());
  return counts;
}
