// The tick schedule: tick n falls at start + n * period, whatever the lateness of waits.
#include "platform/core/tick_schedule.h"

namespace platform {

TickSchedule::TickSchedule(SteadyTime start, std::chrono::nanoseconds period) : start_(start), period_(period) {}

void TickSchedule::Restart(SteadyTime now) {
  start_ = now;
  taken_ = 0;
}

SteadyTime TickSchedule::NextTick() const { return start_ + (taken_ + 1) * period_; }

std::int64_t TickSchedule::TakeTicks(SteadyTime now) {
  // Before the start the quotient is 0 or less: nothing has fallen.
  const std::int64_t fallen = (now - start_) / period_;
  if (fallen <= taken_) return 0;
  const std::int64_t ticks = fallen - taken_;
  taken_ = fallen;
  return ticks;
}

}  // namespace platform
