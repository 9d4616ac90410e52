// Periodic timers on the loop thread: an absolute schedule of ticks, a wait that sleeps
// to the next one and then takes in the window's events, and a wait for input first.
#include "platform/core/timer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/timer_internal.h"

namespace platform {

struct Timer {
  Timer(SteadyTime start, std::chrono::nanoseconds period) : schedule(start, period) {}
  TickSchedule schedule;
  bool stopped = false;
};

namespace {

// Timers live until the process ends, so a Timer* a caller keeps never dangles.
std::vector<std::unique_ptr<Timer>>& Timers() {
  static std::vector<std::unique_ptr<Timer>> timers;
  return timers;
}

class SystemClock final : public WaitClock {
 public:
  SteadyTime Now() override { return SteadyNow(); }
  SleepEnd SleepUntil(SteadyTime deadline, std::string& why) override {
    return platform::SleepUntil(deadline, why);
  }
};

// What a wait returns for `ticks` fallen ticks; a stop of weeks would not fit.
std::int32_t TickCount(std::int64_t ticks) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(ticks, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

WaitClock& SystemWaitClock() {
  static SystemClock clock;
  return clock;
}

std::optional<std::int32_t> WaitForNextTick(EventSource& source, InputState& state, WaitClock& clock,
                                            TickSchedule& schedule, std::string& why) {
  ProcessPending(source, state);
  for (;;) {
    const SleepEnd end = clock.SleepUntil(schedule.NextTick(), why);
    if (end == SleepEnd::Failed) return std::nullopt;
    // The one look at the window system a frame: everything that came while the frame
    // was drawn and while it slept, handled before the loop's queries.
    source.Pump();
    ProcessPending(source, state);
    if (end == SleepEnd::Reached) {
      if (const std::int64_t ticks = schedule.TakeTicks(clock.Now()); ticks > 0) return TickCount(ticks);
    }
    // Interrupted by a signal (SIGINT has queued its close request by now): sleep on.
  }
}

std::optional<std::int32_t> WaitForInputThenTick(EventSource& source, InputState& state, WaitClock& clock,
                                                 TickSchedule& schedule, std::string& why) {
  const bool inputQueued = ProcessPending(source, state);
  if (!inputQueued && !source.WaitForEvent(why)) return std::nullopt;
  return WaitForNextTick(source, state, clock, schedule, why);
}

Timer* CreateTimer(std::chrono::nanoseconds period, std::string& why) {
  if (period < std::chrono::milliseconds(1)) {
    why = "a timer's period must be at least 1 ms";
    return nullptr;
  }
  if (LoopEventSource() == nullptr) {
    why = "the platform has not started";
    return nullptr;
  }
  Timers().push_back(std::make_unique<Timer>(SteadyNow(), period));
  return Timers().back().get();
}

std::optional<std::int32_t> WaitTimer(Timer& timer, std::string& why) {
  EventSource* source = LoopEventSource();
  if (source == nullptr || timer.stopped) return 0;  // no tick will come
  return WaitForNextTick(*source, LoopInput(), SystemWaitClock(), timer.schedule, why);
}

std::optional<std::int32_t> WaitTimerAfterInput(Timer& timer, std::string& why) {
  EventSource* source = LoopEventSource();
  if (source == nullptr || timer.stopped) return 0;
  return WaitForInputThenTick(*source, LoopInput(), SystemWaitClock(), timer.schedule, why);
}

void StopTimers() {
  for (auto& timer : Timers()) timer->stopped = true;
}

}  // namespace platform
