// The processors this process may run on, from its CPU affinity.
#include <sched.h>
#include <unistd.h>

#include "platform/core/processors.h"

namespace platform {

int ProcessorsAvailable() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);  // elsewhere, or past the set's 1024 processors
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace platform
