// The processors a process may run on, and the --threads option of the native programs
// (read with their other options), which says how many of them draw. One query a system:
// processors_posix.cpp, processors_win.cpp, processors_web.cpp.
#pragma once

#include <optional>
#include <string>

namespace platform {

// How many processors this process may run on (its affinity, as taskset or a container
// sets it), at least 1; 1 in a web page, which has no threads to draw with.
int ProcessorsAvailable();

// The most drawing threads --threads takes.
inline constexpr int kMostDrawingThreads = 64;

// The line of a usage text for --threads, in the settings' columns.
std::string DrawingThreadsUsage();

// The drawing threads a front end runs with: those asked for, else every processor it
// may run on.
int DrawingThreadsOrAll(std::optional<int> asked);

}  // namespace platform
