// The system timer resolution on Windows: 1 ms for the run through timeBeginPeriod, since
// the default of about 15.6 ms would make the 16 ms frame timer's waits wake late.
#include "platform/core/timer_resolution.h"

#include <windows.h>
#include <timeapi.h>

namespace platform {
namespace {

constexpr UINT kResolutionMs = 1;
// Whether timeBeginPeriod succeeded, so that timeEndPeriod is called exactly once for it.
bool raised = false;

}  // namespace

void RaiseTimerResolution() {
  if (!raised) raised = timeBeginPeriod(kResolutionMs) == TIMERR_NOERROR;
}

void RestoreTimerResolution() {
  if (raised) timeEndPeriod(kResolutionMs);
  raised = false;
}

}  // namespace platform
