// The null back-end: counts drawing calls, draws nothing.
#include "gfx/backends/null.h"

namespace gfx {

bool NullBackend::MakeTexture(Image& image) {
  image.texture = this;  // a texture needs an address only; nothing reads it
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
