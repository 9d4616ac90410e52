// The millisecond clock: time since the system started, from the monotonic clock.
#include "platform/core/clock.h"

#include <ctime>

namespace platform {

std::uint32_t MillisecondClock() {
  timespec now{};
#if defined(CLOCK_BOOTTIME)
  clock_gettime(CLOCK_BOOTTIME, &now);
#else
  clock_gettime(CLOCK_MONOTONIC, &now);
#endif
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);  // wraps like a 32-bit tick count
}

}  // namespace platform
