// An image's pixels as a texture of its power-of-two size takes them, for the back-ends
// that upload textures to a graphics card.
#include <algorithm>
#include <cstring>

#include "gfx/image.h"

namespace gfx {

std::vector<std::uint8_t> TexturePixels(const Image& image) {
  constexpr int kBytesPerPixel = 4;
  const std::size_t rowBytes = static_cast<std::size_t>(image.textureWidth) * kBytesPerPixel;
  std::vector<std::uint8_t> padded(rowBytes * static_cast<std::size_t>(image.textureHeight));
  for (std::int32_t y = 0; y < image.textureHeight; ++y) {
    const std::uint8_t* source = image.pixels.data() +
                                 static_cast<std::size_t>(std::min(y, image.height - 1)) * image.pitch;
    std::uint8_t* target = padded.data() + static_cast<std::size_t>(y) * rowBytes;
    std::memcpy(target, source, static_cast<std::size_t>(image.width) * kBytesPerPixel);
    for (std::int32_t x = image.width; x < image.textureWidth; ++x)
      std::memcpy(target + x * kBytesPerPixel, source + (image.width - 1) * kBytesPerPixel, kBytesPerPixel);
  }
  return padded;
}

}  // namespace gfx
