// The drawing layer's state and image drawing; the pixels are the back-end's business.
#include "gfx/graphics.h"

#include <algorithm>
#include <cmath>

namespace gfx {
namespace {

RenderBackend* activeBackend = nullptr;
DrawState drawState;

std::uint8_t ClampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Makes the image's texture for the back-end's current context when it has none.
bool EnsureTexture(RenderBackend& backend, Image& image) {
  if (image.texture != nullptr && image.textureGeneration == backend.ContextGeneration()) return true;
  image.texture = nullptr;
  return backend.MakeTexture(image);
}

}  // namespace

void SetRenderBackend(RenderBackend* backend) {
  activeBackend = backend;
  drawState = DrawState{};
}

RenderBackend* ActiveRenderBackend() { return activeBackend; }

const DrawState& CurrentDrawState() { return drawState; }

void SetColor(int red, int green, int blue) {
  drawState.red = ClampByte(red);
  drawState.green = ClampByte(green);
  drawState.blue = ClampByte(blue);
}

void SetAlpha(float alpha) { drawState.alpha = alpha; }

void SetScale(float scaleX, float scaleY) {
  drawState.scaleX = scaleX;
  drawState.scaleY = scaleY;
}

void SetBlend(BlendMode blend) { drawState.blend = blend; }

std::uint8_t AlphaByte(float alpha) {
  // NaN fails both comparisons and counts as 0.
  const double clamped = alpha >= 1.0f ? 1.0 : (alpha > 0.0f ? static_cast<double>(alpha) : 0.0);
  return static_cast<std::uint8_t>(std::floor(255.0 * clamped));
}

void ClearScreen() {
  if (activeBackend != nullptr) activeBackend->Clear(0, 0, 0);
}

void DrawImage(Image& image, float x, float y, int frame) {
  if (activeBackend == nullptr || frame != 0 || image.width <= 0 || image.height <= 0) return;
  if (!EnsureTexture(*activeBackend, image)) return;

  // Corners relative to the handle, scaled about it.
  const float left = -image.handleX;
  const float top = -image.handleY;
  const float right = static_cast<float>(image.width) - image.handleX;
  const float bottom = static_cast<float>(image.height) - image.handleY;
  SpriteQuad quad{};
  quad.x0 = x + left * drawState.scaleX;
  quad.y0 = y + top * drawState.scaleY;
  quad.x1 = x + right * drawState.scaleX;
  quad.y1 = y + bottom * drawState.scaleY;
  quad.u1 = static_cast<float>(image.width) / static_cast<float>(image.textureWidth);
  quad.v1 = static_cast<float>(image.height) / static_cast<float>(image.textureHeight);
  quad.red = drawState.red;
  quad.green = drawState.green;
  quad.blue = drawState.blue;
  quad.alpha = AlphaByte(drawState.alpha);
  activeBackend->DrawSprite(image, quad, drawState.blend);
}

void PresentFrame() {
  if (activeBackend != nullptr) activeBackend->Present();
}

}  // namespace gfx
