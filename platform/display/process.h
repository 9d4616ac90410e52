// Ending the process.
#pragma once

namespace platform {

// Ends the process with `status`: the timers stop, the window disappears, the platform
// shuts down, then the process exits.
[[noreturn]] void EndProcess(int status);

}  // namespace platform
