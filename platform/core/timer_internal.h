// Inside the timers: the clock a timer's wait runs on, and the wait itself, apart from
// the loop's globals so that tests drive it with scripted events and a scripted clock.
// For the platform's code and the tests, not for callers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/events.h"
#include "platform/core/tick_schedule.h"

namespace platform {

// The clock a wait runs on: the steady clock and its absolute sleep on the platform.
class WaitClock {
 public:
  virtual ~WaitClock() = default;
  virtual SteadyTime Now() = 0;
  virtual SleepEnd SleepUntil(SteadyTime deadline, std::string& why) = 0;
};

// SteadyNow and SleepUntil.
WaitClock& SystemWaitClock();

// The wait of a timer: sleeps until the next tick of `schedule` on its absolute
// deadline, then takes in the window system's events and handles them, once. Returns
// the ticks that fell since the previous wait (however many, this one wait is released;
// the next waits for a fresh tick on the same grid), or nothing, with the reason in
// `why`, when the sleep failed. A sleep cut short by a signal takes in events and sleeps
// on.
std::optional<std::int32_t> WaitForNextTick(EventSource& source, InputState& state, WaitClock& clock,
                                            TickSchedule& schedule, std::string& why);

// The wait of a loop whose frames stay the same until input: blocks in the window
// system until any event comes, without waking meanwhile, then WaitForNextTick. Every
// tick missed meanwhile is overdue, so that wait releases at once.
std::optional<std::int32_t> WaitForInputThenTick(EventSource& source, InputState& state, WaitClock& clock,
                                                 TickSchedule& schedule, std::string& why);

}  // namespace platform
