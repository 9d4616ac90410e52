// What a program started from a command line writes there: its --help and --version
// texts on standard output, checked to have arrived whole, and the two lines of a
// refused command line on standard error. On Windows a window program (lumora.exe,
// lumora.scr) writes them into the console of the command prompt it was started from,
// and, started without one (from Explorer), shows them in a message box instead.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Windows: a window program started from a command prompt takes the prompt's console for
// its standard output and error, wherever its starter did not redirect them. Elsewhere,
// and without a console to take, nothing. Call it first thing.
void AttachToParentConsole();

// Whether the program has a console or terminal for its lines: false only for a window
// program on Windows that found none (started from Explorer), whose messages then go
// into message boxes too.
bool HasConsole();

// Writes `text` to standard output and flushes it. False, with the reason in `why`, when
// not all of it could be written (a full disk, a closed pipe).
bool WriteStandardOutput(std::string_view text, std::string& why);

// Writes a text asked for (--help, --version) to standard output, or where the program
// has no console and no output of its own, into a message box captioned "Lumora"; when it
// cannot, says so in one line on standard error, "PROGRAM: cannot write standard output:
// WHY", and returns false.
bool PrintText(std::string_view program, std::string_view text);

// Writes `text` (the lines of a refused command line, each ending in a newline) to
// standard error.
void WriteStandardError(std::string_view text);

// The lines of a refused command line: on standard error, and without a console also in
// a message box captioned "Lumora", which waits for the user's OK.
void ReportUsageError(std::string_view lines);

}  // namespace platform
