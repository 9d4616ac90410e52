// Periodic timers: made with a period, and a blocking wait for their next tick.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// A running timer, owned by the platform until the process ends.
class Timer;

// Creates a timer ticking every `period` from now. nullptr, with the reason in `why`,
// when the period is under 1 ms, the platform has not started, or the timer thread
// cannot start.
Timer* CreateTimer(std::chrono::milliseconds period, std::string& why);

// Blocks, processing every window event meanwhile, until at least one tick of `timer`
// has been counted since the previous wait returned; returns how many. However many
// ticks arrived during a slow frame, they release this one wait only. A stopped timer,
// or a platform that has stopped, gives 0 at once. Nothing, with the reason in `why`,
// when the window system's wait failed.
std::optional<std::int32_t> WaitTimer(Timer& timer, std::string& why);

// Stops every timer's thread; part of ending the process. Safe before or after the
// platform stops, and more than once.
void StopTimers();

}  // namespace platform
