// The clocks on Windows: the system's tick count (milliseconds since it started), the
// performance counter, and sleeps that the 1 ms system timer resolution
// (timer_resolution_win.cpp) keeps within about a millisecond.
#include "platform/core/clock.h"

#include <windows.h>

#include <thread>

namespace platform {

std::uint32_t MillisecondClock() {
  // GetTickCount is the 32-bit count itself, wrapping after 49.7 days as the clock should.
  return static_cast<std::uint32_t>(GetTickCount());
}

SteadyTime SteadyNow() {
  return std::chrono::duration_cast<SteadyTime>(std::chrono::steady_clock::now().time_since_epoch());
}

SleepEnd SleepUntil(SteadyTime deadline, std::string& /*why*/) {
  const std::chrono::steady_clock::time_point until(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline));
  // A sleep of whole milliseconds may end a hair early: sleep again until it is reached.
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
    std::this_thread::sleep_for(until - now);
  }
  return SleepEnd::Reached;
}

}  // namespace platform
