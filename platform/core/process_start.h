// What a process sets right before it opens anything: standard input, output and error
// that it was started without, and how it tells that the system has run out of something.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Opens the null device onto each of standard input, output and error that the process
// was started without (a cron job's or a daemon's closed descriptor 0, 1 or 2; on
// Windows a C runtime slot left free), so that no file opened later takes its number and
// receives what was meant for standard output or error. Called first thing in main.
void FillMissingStandardStreams();

// Whether standard output (1) or error (2) was missing when FillMissingStandardStreams
// ran: what is written there now goes nowhere.
bool StandardStreamWasMissing(int descriptor);

// "no file descriptor is free (Too many open files)" when this process cannot open
// another file because it or the system has reached its limit; nothing otherwise. For
// failures whose own report (a display that seems not to answer) would hide the cause.
std::optional<std::string> DescriptorsExhausted();

}  // namespace platform
