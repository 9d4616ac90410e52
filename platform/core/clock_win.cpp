// The millisecond clock on Windows: the system's tick count, milliseconds since it started.
#include "platform/core/clock.h"

#include <windows.h>

namespace platform {

std::uint32_t MillisecondClock() {
  // GetTickCount is the 32-bit count itself, wrapping after 49.7 days as the clock should.
  return static_cast<std::uint32_t>(GetTickCount());
}

}  // namespace platform
