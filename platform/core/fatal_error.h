// Telling the user why a windowed program cannot go on.
#pragma once

#include <string>

namespace platform {

// Says why the program must stop: one line "program: reason" on standard error and, on
// Windows without a console (a window program started from Explorer, whose standard
// error nobody sees), one message box captioned `title` with the reason, which waits for
// the user's OK. Ending the process is left to the caller.
void ShowFatalError(const char* program, const char* title, const std::string& reason);

}  // namespace platform
