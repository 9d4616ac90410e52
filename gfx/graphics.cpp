// The drawing layer's state and image drawing; the pixels are the back-end's business.
#include "gfx/graphics.h"

#include <algorithm>
#include <cmath>

namespace gfx {
namespace {

RenderBackend* activeBackend = nullptr;
DrawState drawState;
View view;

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
  view = View{};
}

void SwitchRenderBackend(RenderBackend* backend) { activeBackend = backend; }

View FitView(int sceneWidth, int sceneHeight, int targetWidth, int targetHeight) {
  View fitted;
  if (sceneWidth <= 0 || sceneHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return fitted;
  const double scale = std::min(static_cast<double>(targetWidth) / sceneWidth,
                                static_cast<double>(targetHeight) / sceneHeight);
  fitted.scale = static_cast<float>(scale);
  // The scene's extent in whole pixels, never past the target (rounding up could be).
  const int width = std::clamp(static_cast<int>(std::lround(sceneWidth * scale)), 1, targetWidth);
  const int height = std::clamp(static_cast<int>(std::lround(sceneHeight * scale)), 1, targetHeight);
  fitted.viewport = PixelViewport{(targetWidth - width) / 2, (targetHeight - height) / 2, width, height};
  return fitted;
}

void SetView(const View& newView) {
  view = newView;
  if (activeBackend != nullptr) activeBackend->SetViewport(view.viewport);
}

const View& CurrentView() { return view; }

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

void DrawImage(Image& image, float x, float y) {
  if (activeBackend == nullptr || image.width <= 0 || image.height <= 0) return;
  if (!EnsureTexture(*activeBackend, image)) return;

  // Corners relative to the handle, scaled about it, then the whole scene scaled by the
  // view (at scale 1 the product is exact, so the quad is the unscaled one to the bit).
  const float left = -image.handleX;
  const float top = -image.handleY;
  const float right = static_cast<float>(image.width) - image.handleX;
  const float bottom = static_cast<float>(image.height) - image.handleY;
  SpriteQuad quad{};
  quad.x0 = view.scale * (x + left * drawState.scaleX);
  quad.y0 = view.scale * (y + top * drawState.scaleY);
  quad.x1 = view.scale * (x + right * drawState.scaleX);
  quad.y1 = view.scale * (y + bottom * drawState.scaleY);
  quad.u1 = static_cast<float>(image.width) / static_cast<float>(image.textureWidth);
  quad.v1 = static_cast<float>(image.height) / static_cast<float>(image.textureHeight);
  quad.red = drawState.red;
  quad.green = drawState.green;
  quad.blue = drawState.blue;
  quad.alpha = AlphaByte(drawState.alpha);
  activeBackend->DrawSprite(image, quad, drawState.blend);
}

void FinishFrame() {
  if (activeBackend != nullptr) activeBackend->FinishFrame();
}

}  // namespace gfx
