// The steady clock and its sleep on Windows: the performance counter, and sleeps that the
// 1 ms system timer resolution (timer_resolution_win.cpp) keeps within about a millisecond.
#include "platform/core/steady_sleep.h"

#include <thread>

namespace platform {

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
