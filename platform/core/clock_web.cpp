// The millisecond clock in the browser: the wall clock's milliseconds, wrapping like a
// 32-bit tick count. A page has no time since the system started, and the time since
// the page opened would give nearly the same seed on every visit.
#include <emscripten/html5.h>

#include <cmath>

#include "platform/core/clock.h"

namespace platform {

std::uint32_t MillisecondClock() {
  const double ms = std::floor(emscripten_date_now());
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

}  // namespace platform
