// libFuzzer target: any bytes, registered as an embedded block, through the real image loader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "gfx/embedded.h"
#include "gfx/embedded_internal.h"
#include "gfx/image.h"

namespace {

constexpr const char* kBlockName = "fuzz.png";

// A loaded image must be whole: a positive size and exactly `pitch` x `height` bytes,
// every one of them readable (the sanitizer checks each read).
void CheckImage(const gfx::Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.pitch < image.width * 4) std::abort();
  if (image.pixels.size() != static_cast<std::size_t>(image.pitch) * static_cast<std::size_t>(image.height)) {
    std::abort();
  }
  volatile unsigned sum = 0;
  for (std::uint8_t byte : image.pixels) sum = sum + byte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  gfx::ClearEmbeddedForTests();
  gfx::RegisterEmbedded(kBlockName, data, static_cast<std::int32_t>(size));
  if (const gfx::ImageRef image = gfx::LoadImageResource(kBlockName)) CheckImage(*image);
  gfx::ClearEmbeddedForTests();
  return 0;
}
