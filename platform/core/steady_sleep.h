// The steady clock the frame schedule runs on, and a sleep until an absolute point of it.
#pragma once

#include <chrono>
#include <string>

namespace platform {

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
// deadline is absolute, so a late wake-up never shifts the next one.
SleepEnd SleepUntil(SteadyTime deadline, std::string& why);

}  // namespace platform
