// The drawing-context generations every back-end draws from.
#include "gfx/backend.h"

#include <atomic>

namespace gfx {

std::uint32_t NewContextGeneration() {
  // 0 stays free: it is what an image without a texture holds.
  static std::atomic<std::uint32_t> last{0};
  return ++last;
}

}  // namespace gfx
