// The interface every drawing back-end implements (GPU through SDL's renderer, CPU
// through our own rasteriser). The drawing layer turns its state into SpriteQuads.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/image.h"

namespace gfx {

// One textured, tinted, axis-aligned rectangle, ready for a back-end.
struct SpriteQuad {
  // Screen corners: texture coordinate (0, 0) at (x0, y0), (u1, v1) at (x1, y1),
  // interpolated linearly, texel row 0 at the top, no half-texel offset.
  float x0, y0, x1, y1;
  float u1, v1;
  // Tint: every texel is multiplied by red/255, green/255, blue/255 and alpha/255.
  std::uint8_t red, green, blue, alpha;
};

enum class BlendMode { Solid, Additive };

// A rectangle of the target in whole pixels: where the scene is drawn.
struct PixelViewport {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const PixelViewport&) const = default;
};

// A drawing-context generation never handed out before in this process, to any back-end:
// a texture made for one context is never taken for another's. Never 0.
std::uint32_t NewContextGeneration();

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;

  // Short name for messages and tests, e.g. "gpu" or "cpu".
  virtual const char* Name() const = 0;

  // Changes whenever the back-end creates or releases its drawing context; a texture
  // made for another generation must be made again.
  virtual std::uint32_t ContextGeneration() const = 0;

  // Makes the texture of `image` from its kept pixels, sets image.texture,
  // textureGeneration, textureWidth and textureHeight. False when the device cannot
  // make it now (the draw is then skipped and the next draw tries again).
  virtual bool MakeTexture(Image& image) = 0;

  // From now on a quad's (0, 0) is the viewport's top-left corner and nothing is drawn
  // outside the viewport; Clear still fills the whole target. Until it is called the
  // viewport is the whole target. Back-ends that put no pixels anywhere may ignore it.
  virtual void SetViewport(const PixelViewport& /*viewport*/) {}

  // Fills the whole drawing area of the hidden buffer with one colour.
  virtual void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;

  // Draws one rectangle of `image`'s texture with `blend`; clipped to the drawing area.
  virtual void DrawSprite(const Image& image, const SpriteQuad& quad, BlendMode blend) = 0;

  // Ends the frame: a back-end drawing in memory makes it ready for whoever shows it (the
  // CPU back-end's changed rectangles); one with a screen of its own (SDL's renderer) also
  // shows it, without waiting for the vertical blank.
  virtual void FinishFrame() = 0;

  // Reads the hidden buffer (the frame the next FinishFrame ends) as tightly packed
  // 8-bit RGB rows, top row first. False if the back-end cannot read back.
  virtual bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) = 0;
};

}  // namespace gfx
