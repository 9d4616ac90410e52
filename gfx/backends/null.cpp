// The null back-end: counts drawing calls, draws nothing.
#include "gfx/backends/null.h"

namespace gfx {

namespace {
// A texture needs an address only; the null back-end never reads it.
int textureToken;

}  // namespace

bool NullBackend::MakeTexture(Image& image) {
  image.texture = &textureToken;
  image.textureGeneration = ContextGeneration();
  image.textureWidth = TextureSide(image.width);
  image.textureHeight = TextureSide(image.height);
  ++texturesMade;
  return true;
}

void NullBackend::DrawSprite(const Image&, const SpriteQuad& quad, BlendMode) {
  ++sprites;
  lastQuad = quad;
}

}  // namespace gfx
