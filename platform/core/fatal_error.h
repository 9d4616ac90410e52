// Telling the user why a windowed program cannot go on.
#pragma once

#include <string>

namespace platform {

// Says why the program must stop: one line "program: reason" on standard error and, on
// Windows, where a windowed program's standard error is usually seen by nobody, one
// message box captioned `title` with the reason, which waits for the user's OK. Ending
// the process is left to the caller.
void ShowFatalError(const char* program, const char* title, const std::string& reason);

}  // namespace platform
