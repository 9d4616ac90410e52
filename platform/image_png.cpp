// Image loading from embedded PNG data through libpng.
#include "platform/image.h"

namespace platform {

ImageRef LoadImageResource(const std::string& /*resource*/, std::int32_t /*flags*/) { return nullptr; }

void MidHandle(Image& image) {
  image.handleX = static_cast<float>(image.width) * 0.5f;
  image.handleY = static_cast<float>(image.height) * 0.5f;
}

}  // namespace platform
