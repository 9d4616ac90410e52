// The frame ticks of a loop that is called back rather than blocked: a fixed grid of
// ticks, at most one frame body per tick, missed ticks dropped instead of caught up. The
// program's own frame wait keeps its schedule on the same grid.
#pragma once

#include <cstdint>

namespace platform {

class TickGrid {
 public:
  explicit TickGrid(double periodMs) : periodMs_(periodMs) {}

  // Puts tick 0 at `nowMs`: the first body after a (re)start is due one period later.
  void Restart(double nowMs);

  // Called back at `nowMs`: true when a tick has passed that no body has served yet
  // (the body then serves the latest one; earlier missed ticks are dropped).
  bool TakeTick(double nowMs) { return TakeTicks(nowMs) > 0; }

  // As TakeTick, but how many ticks have passed since the last one served (0 when none):
  // all of them are served at once.
  std::int64_t TakeTicks(double nowMs);

  // The time of the next tick no body has served.
  double NextTickMs() const { return originMs_ + static_cast<double>(servedTick_ + 1) * periodMs_; }

  // Milliseconds from `nowMs` to the next tick no body has served.
  double DelayToNextTick(double nowMs) const;

  double PeriodMs() const { return periodMs_; }

 private:
  std::int64_t TickAt(double nowMs) const;

  double periodMs_;
  double originMs_ = 0.0;
  std::int64_t servedTick_ = 0;  // tick 0 is the restart itself
};

}  // namespace platform
