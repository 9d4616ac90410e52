// Ending the process: an orderly shut-down of the platform, then exit.
#include "platform/display/process.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/timer.h"
#include "platform/display/platform_sdl.h"

namespace platform {

void EndProcess(int status) {
  StopTimers();  // no wait may use the event queue that is going away
  StopPlatform();
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace platform
