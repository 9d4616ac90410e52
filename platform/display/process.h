// Ending the process.
#pragma once

namespace platform {

// Ends the process with `status`: the timers stop, the platform shuts down (and with it
// a window still open), then the process exits.
[[noreturn]] void EndProcess(int status);

}  // namespace platform
