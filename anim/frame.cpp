// The animation's start, the creation of the walkers and the body of one frame.
#include "anim/frame.h"

#include <array>

#include "anim/line_point.h"
#include "assets/glow_image.h"
#include "gfx/graphics.h"

namespace {

struct WalkerColour {
  std::uint8_t red, green, blue;
};

// Walkers 0 to 5: green, blue, red, yellow, cyan, magenta; walker i takes row i mod 6.
constexpr std::array<WalkerColour, 6> kWalkerColours{{
    {32, 128, 32}, {32, 32, 128}, {128, 32, 32}, {128, 128, 32}, {32, 128, 128}, {128, 32, 128}}};

// The walkers in index order, each in its colour, at the settings' spacing and with
// their trail's steps.
void CreateDrawers(Animation& animation, const AnimationSettings& settings) {
  animation.drawers.clear();
  const float spacing = MinSpacingSquared(settings.speed);
  const TrailSteps trailSteps = StepsForTrail(settings.trail);
  for (std::int32_t i = 0; i < settings.comets; ++i) {
    auto drawer = std::make_unique<TDrawer>(animation.random);
    const WalkerColour& colour = kWalkerColours[static_cast<std::size_t>(i) % kWalkerColours.size()];
    drawer->SetColor(colour.red, colour.green, colour.blue);
    drawer->minSpacingSquared = spacing;
    drawer->trailSteps = trailSteps;
    animation.drawers.push_back(std::move(drawer));
  }
}

}  // namespace

void StartAnimation(Animation& animation, std::uint32_t seed, const AnimationSettings& settings) {
  RegisterGlowSprite();  // false when registered already: the bytes are there either way
  points.clear();
  gfx::SetBlend(gfx::BlendMode::Additive);
  animation.random.Seed(seed);
  CreateDrawers(animation, settings);
  animation.settings = settings;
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
