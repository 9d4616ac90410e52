// Periodic timers on the loop thread: an absolute schedule of ticks, and a wait that
// blocks in the window system until just before the next one, then sleeps to it.
#include "platform/timer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/events.h"
#include "platform/timer_internal.h"

namespace platform {

struct Timer {
  Timer(SteadyTime start, std::chrono::milliseconds period) : schedule(start, period) {}
  TickSchedule schedule;
  bool stopped = false;
};

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// The window system's wait keeps time to the millisecond at best: it is left this long
// before a tick, and the sleep on the absolute deadline does the rest.
constexpr std::chrono::milliseconds kSleepStretch{1};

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

TickSchedule::TickSchedule(SteadyTime start, std::chrono::milliseconds period)
    : start_(start), grid_(Milliseconds(period).count()) {
  grid_.Restart(0.0);
}

double TickSchedule::MillisecondsSinceStart(SteadyTime time) const { return Milliseconds(time - start_).count(); }

SteadyTime TickSchedule::NextTick() const {
  // Whole periods of whole milliseconds: the tick's time is exact in nanoseconds.
  return start_ + std::chrono::ceil<SteadyTime>(Milliseconds(grid_.NextTickMs()));
}

std::int64_t TickSchedule::TakeTicks(SteadyTime now) { return grid_.TakeTicks(MillisecondsSinceStart(now)); }

WaitClock& SystemWaitClock() {
  static SystemClock clock;
  return clock;
}

std::optional<std::int32_t> WaitForNextTick(EventSource& source, InputState& state, WaitClock& clock,
                                            TickSchedule& schedule, std::string& why) {
  ProcessPending(source, state);
  for (;;) {
    const SteadyTime due = schedule.NextTick();
    const auto eventWait = std::chrono::floor<std::chrono::milliseconds>(due - clock.Now() - kSleepStretch);
    if (eventWait >= std::chrono::milliseconds(1)) {
      if (!source.WaitForEvent(eventWait, why)) return std::nullopt;
      ProcessPending(source, state);
      continue;
    }
    const SleepEnd end = clock.SleepUntil(due, why);
    if (end == SleepEnd::Failed) return std::nullopt;
    if (end == SleepEnd::Reached) {
      if (const std::int64_t ticks = schedule.TakeTicks(clock.Now()); ticks > 0) {
        source.Pump();  // what came during the sleep, for the queries that follow
        ProcessPending(source, state);
        return TickCount(ticks);
      }
    }
    // Interrupted, or woken a hair early: a signal may have queued a close request.
    source.Pump();
    ProcessPending(source, state);
  }
}

Timer* CreateTimer(std::chrono::milliseconds period, std::string& why) {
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

void StopTimers() {
  for (auto& timer : Timers()) timer->stopped = true;
}

}  // namespace platform
