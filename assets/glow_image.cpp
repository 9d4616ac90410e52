// The glow sprite: registration of its embedded bytes and the lazily loaded `glowImage`.
#include "assets/glow_image.h"

#include <cstdint>

#include "gfx/embedded.h"

// Generated at build time from assets/blend.png.
extern const std::uint8_t blend_png[];
extern const std::int32_t blend_png_size;

gfx::ImageRef glowImage;

namespace {
constexpr const char* kSpriteName = "blend.png";
}  // namespace

bool RegisterGlowSprite() { return gfx::RegisterEmbedded(kSpriteName, blend_png, blend_png_size); }

gfx::ImageRef EnsureGlowImage() {
  if (glowImage) return glowImage;
  glowImage = gfx::LoadImageResource(kSpriteName);
  if (glowImage) gfx::CentreHandle(*glowImage);
  return glowImage;
}
