// Images of the drawing layer: decoded pixels kept for the image's life, plus a
// texture that the active back-end makes from them at the first draw.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool bilinear = true;  // bilinear sampling; the nearest texel when false
  float handleX = 0.0f;  // the image point placed on the drawing position, in pixels
  float handleY = 0.0f;
  // The decoded pixels: `height` rows of `width` RGBA pixels (not premultiplied), rows
  // of `pitch` bytes, top row first.
  std::vector<std::uint8_t> pixels;
  std::int32_t pitch = 0;
  // The texture made from them, owned by the back-end that made it; valid only while
  // that back-end's drawing context has generation `textureGeneration`.
  void* texture = nullptr;
  std::uint32_t textureGeneration = 0;
  // Size of the texture: the smallest powers of two not below width and height.
  std::int32_t textureWidth = 0;
  std::int32_t textureHeight = 0;
};

using ImageRef = std::shared_ptr<Image>;

// A texture's side for an image side: the smallest power of two not below `side` (>= 1).
constexpr std::int32_t TextureSide(std::int32_t side) {
  std::int32_t power = 1;
  while (power < side) power *= 2;
  return power;
}

// The image's pixels widened to its texture's size (textureWidth x textureHeight, set
// first), rows tightly packed. The padding repeats the last column and row, so sampling at
// the image's own edge stays clamped to it.
std::vector<std::uint8_t> TexturePixels(const Image& image);

// Decodes the PNG registered as embedded data under `resource` into a new image,
// sampled bilinearly. Needs no display and makes no texture; the handle is (0, 0). Any
// failure (no such entry, short data, not a PNG, damaged data, a layout other than 8-bit
// RGBA after expansion) gives an empty reference and leaks nothing.
ImageRef LoadImageResource(const std::string& resource);

// Puts the handle at the middle of the image: (width * 0.5f, height * 0.5f).
void CentreHandle(Image& image);

}  // namespace gfx
