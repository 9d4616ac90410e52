// The system timer resolution, which decides how closely sleeps and timed waits keep
// their deadlines: raised to 1 ms for the run where the system's default is coarser.
#pragma once

namespace platform {

// Asks the system for 1 ms timer resolution until RestoreTimerResolution. Once only;
// later calls do nothing. Where timers are precise already it does nothing at all.
void RaiseTimerResolution();

// Gives back what RaiseTimerResolution asked for; nothing when it asked for nothing.
void RestoreTimerResolution();

}  // namespace platform
