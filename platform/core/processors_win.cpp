// The processors this process may run on, from its affinity mask (of its processor
// group: a process runs in one unless it asks for more).
#include <windows.h>

#include <bitset>

#include "platform/core/processors.h"

namespace platform {

int ProcessorsAvailable() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  }
  return 1;
}

}  // namespace platform
