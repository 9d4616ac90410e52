// The window icon from the embedded PNG that lumora-make-icon drew at build time.
#include "assets/window_icon.h"

#include <cstdint>

#include "gfx/embedded.h"

extern const std::uint8_t window_icon_png[];
extern const std::int32_t window_icon_png_size;

namespace {

constexpr const char* kResource = "window-icon.png";

}  // namespace

gfx::ImageRef LoadWindowIcon() {
  gfx::RegisterEmbedded(kResource, window_icon_png, window_icon_png_size);  // false once registered: fine
  return gfx::LoadImageResource(kResource);
}
