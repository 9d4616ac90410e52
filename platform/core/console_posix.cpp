// A program's console where every program has its terminal (or what its starter gave it)
// for standard output and error.
#include "platform/core/console.h"
#include "platform/core/console_internal.h"

namespace platform {

void AttachToParentConsole() {}

bool HasConsole() { return true; }

bool PrintText(std::string_view program, std::string_view text) {
  return PrintToStandardOutput(program, text);
}

void ReportUsageError(std::string_view lines) { WriteStandardError(lines); }

}  // namespace platform
