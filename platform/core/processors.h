// The processors a process may run on, and the --threads option of the native programs,
// which says how many of them draw. One query a system: processors_posix.cpp,
// processors_win.cpp, processors_web.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// How many processors this process may run on (its affinity, as taskset or a container
// sets it), at least 1; 1 in a web page, which has no threads to draw with.
int ProcessorsAvailable();

// The most drawing threads --threads takes.
inline constexpr int kMostDrawingThreads = 64;

// The value of --threads: a whole number from 1 to kMostDrawingThreads; nullopt otherwise.
std::optional<int> ParseDrawingThreads(std::string_view text);

// What ReadThreadsArgument made of one command-line argument.
struct ThreadsArgument {
  bool isThreads = false;  // false: not --threads; the caller reads it
  std::string error;       // one line when it is but is wrong: bad or missing value, given twice
};

// For a command-line parser: when argv[index] is --threads ("--threads 4",
// "--threads=4"; with `singleDash` also "-threads 4"), reads its value into `threads`
// and leaves `index` on the last argument taken.
ThreadsArgument ReadThreadsArgument(int argc, const char* const* argv, int& index, std::optional<int>& threads,
                                    bool singleDash);

// The line of a usage text for --threads, in the settings' columns.
std::string DrawingThreadsUsage();

// The drawing threads a front end runs with: those asked for, else every processor it
// may run on.
int DrawingThreadsOrAll(std::optional<int> asked);

}  // namespace platform
