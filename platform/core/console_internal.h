// What each system's console file shares from console.cpp: only the console's files include this.
#pragma once

#include <string_view>

namespace platform {

// `text` on standard output; false, after one line on standard error saying why, when it
// cannot be written whole.
bool PrintToStandardOutput(std::string_view program, std::string_view text);

}  // namespace platform
