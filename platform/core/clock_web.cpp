// The clocks in the browser: the wall clock's milliseconds, wrapping like a 32-bit tick
// count (a page has no time since the system started, and the time since the page
// opened would give nearly the same seed on every visit), and the page's monotonic clock.
// A page never sleeps: the browser calls it back at its ticks.
#include <emscripten/html5.h>

#include <cmath>

#include "platform/core/clock.h"

namespace platform {

std::uint32_t MillisecondClock() {
  const double ms = std::floor(emscripten_date_now());
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

SteadyTime SteadyNow() {
  // Milliseconds with a fraction, as the browser keeps them.
  return std::chrono::duration_cast<SteadyTime>(std::chrono::duration<double, std::milli>(emscripten_get_now()));
}

}  // namespace platform
