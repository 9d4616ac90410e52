// Fatal errors where a windowed program's standard error reaches its user (a terminal,
// the session's log): the one line there, no dialog.
#include <cstdio>

#include "platform/core/fatal_error.h"

namespace platform {

void ShowFatalError(const char* program, const char* /*title*/, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", program, reason.c_str());
}

}  // namespace platform
