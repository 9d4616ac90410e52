// The steady clock and its sleep on Windows: the performance counter, and sleeps that the
// 1 ms system timer resolution (timer_resolution_win.cpp) keeps within about a millisecond.
#include "platform/steady_sleep.h"

#include <thread>

namespace platform {

SteadyTime SteadyNow() {
  return std::chrono::duration_cast<SteadyTime>(std::chrono::steady_clock::now().time_since_epoch());
}

SleepEnd SleepUntil(SteadyTime deadline, std::string& /*why*/) {
  // sleep_until sleeps again after an early wake-up, so it returns only once the
  // deadline is reached.
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline)));
  return SleepEnd::Reached;
}

}  // namespace platform
