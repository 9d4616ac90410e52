// The tick grid: tick k falls at origin + k * period, whatever the lateness of callbacks.
#include "platform/core/tick_grid.h"

#include <cmath>

namespace platform {

void TickGrid::Restart(double nowMs) {
  originMs_ = nowMs;
  servedTick_ = 0;
}

std::int64_t TickGrid::TickAt(double nowMs) const {
  return static_cast<std::int64_t>(std::floor((nowMs - originMs_) / periodMs_));
}

std::int64_t TickGrid::TakeTicks(double nowMs) {
  const std::int64_t tick = TickAt(nowMs);
  // A callback that comes early, or twice for one tick, finds it served already.
  if (tick <= servedTick_) return 0;
  const std::int64_t passed = tick - servedTick_;
  servedTick_ = tick;
  return passed;
}

double TickGrid::DelayToNextTick(double nowMs) const {
  const double next = NextTickMs();
  return next > nowMs ? next - nowMs : 0.0;
}

}  // namespace platform
