// The millisecond clock.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since the system started, wrapping about every 49.7 days.
// Read once at start-up to seed the random generator.
std::uint32_t MillisecondClock();

}  // namespace platform
