// The clocks: the millisecond count that seeds the animation, and the steady clock the
// frame schedule runs on, with a sleep until an absolute point of it. One implementation
// a system: clock_posix.cpp, clock_win.cpp, clock_web.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

// Milliseconds since the system started, wrapping about every 49.7 days.
// Read once at start-up to seed the random generator.
std::uint32_t MillisecondClock();

// A point of the steady clock: time since its (unspecified) epoch. Never goes back, and
// does not count suspend where the system can tell it apart.
using SteadyTime = std::chrono::nanoseconds;

SteadyTime SteadyNow();

enum class SleepEnd {
  Reached,      // the clock has reached the deadline
  Interrupted,  // a signal cut the sleep short: the deadline may still be ahead
  Failed,       // the system refused the sleep; the reason is in `why`
};

// Sleeps until SteadyNow() >= `deadline`; a deadline already past returns at once. The
// deadline is absolute, so a late wake-up never shifts the next one. Not in a web page,
// which never blocks: the browser calls it back instead.
SleepEnd SleepUntil(SteadyTime deadline, std::string& why);

}  // namespace platform
