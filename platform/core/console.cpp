// Standard output and error through the C library, the same on every system.
#include "platform/core/console.h"
#include "platform/core/console_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

// Writes through the C library's streams and counts output as written only once it is flushed;
// PrintToStandardOutput turns a failure into one line on standard error.
bool WriteStandardOutput(std::string_view text, std::string& why) {
  // Cleared so that an older error is not reported as the reason.
  errno = 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  // fwrite may only fill the buffer, so a full disk can first show at fflush.
  const bool whole = written == text.size() && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!whole) why = errno != 0 ? std::strerror(errno) : "the output refused it";
  return whole;
}

void WriteStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool PrintToStandardOutput(std::string_view program, std::string_view text) {
  std::string why;
  if (WriteStandardOutput(text, why)) return true;
  WriteStandardError(std::string(program) + ": cannot write standard output: " + why + "\n");
  return false;
}

}  // namespace platform
