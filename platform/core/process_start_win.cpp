// Standard streams on Windows: the C runtime holds the slots of descriptors 0, 1 and 2
// from its start, also for a stream the process has no handle for (writes there fail),
// so a file opened later never takes their numbers; what is left is to know which were
// missing.
#include <windows.h>

#include "platform/core/process_start.h"

namespace platform {
namespace {

constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
bool missing[3] = {};

}  // namespace

void FillMissingStandardStreams() {
  for (int fd = 0; fd < 3; ++fd) {
    const HANDLE handle = GetStdHandle(kStandardHandles[fd]);
    missing[fd] = handle == nullptr || handle == INVALID_HANDLE_VALUE;
  }
}

bool StandardStreamWasMissing(int descriptor) { return descriptor >= 0 && descriptor < 3 && missing[descriptor]; }

// Handles are limited by memory alone there, which running out of memory names.
std::optional<std::string> DescriptorsExhausted() { return std::nullopt; }

}  // namespace platform
