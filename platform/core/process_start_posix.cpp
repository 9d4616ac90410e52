// Standard descriptors and descriptor exhaustion on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/process_start.h"

namespace platform {
namespace {

constexpr int kStandardDescriptors = 3;  // 0, 1 and 2
bool missing[kStandardDescriptors] = {};

}  // namespace

void FillMissingStandardStreams() {
  // In order from 0: each open takes the lowest free number, which is the one missing.
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    missing[fd] = true;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool StandardStreamWasMissing(int descriptor) {
  return descriptor >= 0 && descriptor < kStandardDescriptors && missing[descriptor];
}

std::optional<std::string> DescriptorsExhausted() {
  // A display connection takes a few descriptors at once; a failed one has closed its
  // own again, so what is left now tells whether it could have had them.
  constexpr int kDescriptorsAConnectionTakes = 4;
  int opened[kDescriptorsAConnectionTakes];
  int count = 0;
  int error = 0;
  for (; count < kDescriptorsAConnectionTakes; ++count) {
    opened[count] = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (opened[count] < 0) {
      error = errno;
      break;
    }
  }
  for (int i = 0; i < count; ++i) close(opened[i]);
  if (error != EMFILE && error != ENFILE) return std::nullopt;
  return std::string("no file descriptor is free (") + std::strerror(error) + ")";
}

}  // namespace platform
