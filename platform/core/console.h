// What a program started from a command line writes there: its --help and --version
// texts on standard output, checked to have arrived whole, and the two lines of a
// refused command line on standard error.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `text` to standard output and flushes it. False, with the reason in `why`, when
// not all of it could be written (a full disk, a closed pipe).
bool WriteStandardOutput(std::string_view text, std::string& why);

// Writes a text asked for (--help, --version) to standard output; when it cannot, says so
// in one line on standard error, "PROGRAM: cannot write standard output: WHY", and
// returns false.
bool PrintText(std::string_view program, std::string_view text);

// Writes `text` (the lines of a refused command line, each ending in a newline) to
// standard error.
void WriteStandardError(std::string_view text);

}  // namespace platform
