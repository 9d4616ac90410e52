// The ticks of a frame loop: tick n falls at start + n periods of the steady clock,
// whenever the wait for it runs, so late wake-ups never add up to drift. Ticks missed by
// a slow frame, a stopped process or a late callback are all taken at once, releasing
// one frame, and the next tick keeps the original phase. In whole nanoseconds, where tick
// times are exact. The program's frame timer waits on it; a web page's timeouts aim at it.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/core/clock.h"

namespace platform {

class TickSchedule {
 public:
  // Tick 0 at `start`: the first tick falls one period later.
  TickSchedule(SteadyTime start, std::chrono::nanoseconds period);

  // Puts tick 0 at `now`, as at construction (a page shown again starts afresh).
  void Restart(SteadyTime now);

  // The time of the next tick not yet taken.
  SteadyTime NextTick() const;

  // Takes every tick that has fallen by `now`; returns how many (0 when none: too early,
  // or a second call within one tick).
  std::int64_t TakeTicks(SteadyTime now);

 private:
  SteadyTime start_;
  std::chrono::nanoseconds period_;
  std::int64_t taken_ = 0;  // tick 0 is the start itself
};

}  // namespace platform
