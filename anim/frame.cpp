// The animation's start, the creation of the six walkers and the body of one frame.
#include "anim/frame.h"

#include "anim/line_point.h"
#include "anim/random.h"
#include "assets/glow_image.h"
#include "gfx/graphics.h"

namespace {

struct WalkerColour {
  std::uint8_t red, green, blue;
};

// Walkers 0 to 5: green, blue, red, yellow, cyan, magenta.
constexpr std::array<WalkerColour, 6> kWalkerColours{{
    {32, 128, 32}, {32, 32, 128}, {128, 32, 32}, {128, 128, 32}, {32, 128, 128}, {128, 32, 128}}};

// The six walkers in index order, each in its colour.
void CreateDrawers(Animation& animation) {
  for (auto& drawer : animation.drawers) drawer = std::make_unique<TDrawer>(ProgramRandom());
  for (std::size_t i = 0; i < animation.drawers.size(); ++i) {
    animation.drawers[i]->SetColor(kWalkerColours[i].red, kWalkerColours[i].green, kWalkerColours[i].blue);
  }
}

}  // namespace

void StartAnimation(Animation& animation, std::uint32_t seed) {
  RegisterGlowSprite();  // false when registered already: the bytes are there either way
  points.clear();
  gfx::SetBlend(gfx::BlendMode::Additive);
  GlobalRandom().Seed(seed);
  CreateDrawers(animation);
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
