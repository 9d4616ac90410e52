// The system timer resolution on Linux and other POSIX systems: their timed waits are
// precise to well under a millisecond already, so there is nothing to raise.
#include "platform/core/timer_resolution.h"

namespace platform {

void RaiseTimerResolution() {}

void RestoreTimerResolution() {}

}  // namespace platform
