// A page has no threads to draw with: one processor.
#include "platform/core/processors.h"

namespace platform {

int ProcessorsAvailable() { return 1; }

}  // namespace platform
