// Periodic timers: made with a period, and a blocking wait for their next tick. A timer
// runs on the loop thread: its ticks are times on the steady clock, not events.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// A running timer, owned by the platform until the process ends.
class Timer;

// Creates a timer ticking every `period` from now: tick n falls n periods after this
// call. nullptr, with the reason in `why`, when the period is under 1 ms or the platform
// has not started.
Timer* CreateTimer(std::chrono::nanoseconds period, std::string& why);

// Blocks until at least one tick of `timer` has fallen since the previous wait
// returned, then processes every window event that came meanwhile; returns how many. However many ticks
// fell during a slow frame (or while the process was stopped), they release this one
// wait only, and the next wait is for the next tick on the original schedule. A stopped
// timer, or a platform that has stopped, gives 0 at once. Nothing, with the reason in
// `why`, when the sleep failed.
std::optional<std::int32_t> WaitTimer(Timer& timer, std::string& why);

// As WaitTimer, for a loop whose frames stay the same until input (paused, nothing left
// on screen): first blocks until any window event comes (a key, a close request, part
// of the window to show again), without waking at every tick, then releases at once for
// the ticks missed meanwhile; the waits after it keep to the original schedule.
std::optional<std::int32_t> WaitTimerAfterInput(Timer& timer, std::string& why);

// Stops every timer: their waits give 0 from then on; part of ending the process. Safe
// before or after the platform stops, and more than once.
void StopTimers();

}  // namespace platform
