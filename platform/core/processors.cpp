// The --threads option's value and usage line, the same in every native program.
#include "platform/core/processors.h"

namespace platform {

// A whole number of at most nine digits, as the settings are read.
std::optional<int> ParseDrawingThreads(std::string_view text) {
  constexpr std::size_t kMostDigits = 9;
  if (text.empty() || text.size() > kMostDigits) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMostDrawingThreads) return std::nullopt;
  return value;
}

ThreadsArgument ReadThreadsArgument(int argc, const char* const* argv, int& index, std::optional<int>& threads,
                                    bool singleDash) {
  const std::string_view arg = argv[index];
  std::string_view rest;
  if (arg.starts_with("--threads")) {
    rest = arg.substr(9);
  } else if (singleDash && arg.starts_with("-threads")) {
    rest = arg.substr(8);
  } else {
    return {};
  }
  if (!rest.empty() && rest.front() != '=') return {};  // another option: --threadsfoo
  const std::string range = "a whole number from 1 to " + std::to_string(kMostDrawingThreads);
  ThreadsArgument result{true, {}};
  if (threads) {
    result.error = "--threads: given more than once";
  } else if (rest.empty() && index + 1 >= argc) {
    result.error = "--threads: missing value, " + range;
  } else {
    const std::string_view value = rest.empty() ? std::string_view(argv[++index]) : rest.substr(1);
    threads = ParseDrawingThreads(value);
    if (!threads) result.error = "--threads: '" + std::string(value) + "' is not " + range;
  }
  return result;
}

std::string DrawingThreadsUsage() {
  return "  --threads N       threads drawing each frame on the processor, 1-" + std::to_string(kMostDrawingThreads) +
         "\n                    (default: every processor it may run on; 1 draws as\n"
         "                    one thread always has)\n";
}

int DrawingThreadsOrAll(std::optional<int> asked) { return asked ? *asked : ProcessorsAvailable(); }

}  // namespace platform
