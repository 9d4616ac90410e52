// The --threads option's usage line and default, the same in every native program.
#include "platform/core/processors.h"

namespace platform {

std::string DrawingThreadsUsage() {
  return "  --threads N       threads drawing each frame on the processor, 1-" + std::to_string(kMostDrawingThreads) +
         "\n                    (default: every processor it may run on; 1 draws as\n"
         "                    one thread always has)\n";
}

int DrawingThreadsOrAll(std::optional<int> asked) { return asked ? *asked : ProcessorsAvailable(); }

}  // namespace platform
