// The null back-end: counts drawing calls, draws nothing.
#include "gfx/backends/null.h"

namespace gfx {

namespace {
// A texture needs an address only; the null back-end never reads it.
int textureToken;

std::int32_t PowerOfTwoAtLeast(std::int32_t n) {
  std::int32_t p = 1;
  while (p < n) p *= 2;
  return p;
}
}  // namespace

bool NullBackend::MakeTexture(Image& image) {
  image.texture = &textureToken;
  image.textureGeneration = ContextGeneration();
  image.textureWidth = PowerOfTwoAtLeast(image.width);
  image.textureHeight = PowerOfTwoAtLeast(image.height);
  ++texturesMade;
  return true;
}

void NullBackend::DrawSprite(const Image&, const SpriteQuad& quad, BlendMode) {
  ++sprites;
  lastQuad = quad;
}

}  // namespace gfx
