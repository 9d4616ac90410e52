// The processors a process may run on, and the --threads option the native programs share.
#include "platform/core/processors.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <thread>
#include <vector>

namespace {

// Reads one argument list as a parser does: --threads and its value, or not ours.
struct Read {
  platform::ThreadsArgument argument;
  std::optional<int> threads;
  int index = 1;
};
Read ReadArguments(const std::vector<const char*>& args, bool singleDash, std::optional<int> before = std::nullopt) {
  std::vector<const char*> argv{"program"};
  argv.insert(argv.end(), args.begin(), args.end());
  Read read{{}, before, 1};
  read.argument = platform::ReadThreadsArgument(static_cast<int>(argv.size()), argv.data(), read.index, read.threads,
                                                singleDash);
  return read;
}

TEST(ThreadsOption, TakesAWholeNumberOfThreadsInEitherForm) {
  const struct {
    std::vector<const char*> args;
    bool singleDash;
    int threads, lastIndex;
  } cases[] = {
      {{"--threads", "2"}, false, 2, 2},
      {{"--threads=1"}, false, 1, 1},
      {{"--threads", "64"}, false, 64, 2},
      {{"-threads", "3"}, true, 3, 2},
      {{"-threads=8"}, true, 8, 1},
      {{"--threads", "04"}, false, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Read read = ReadArguments(c.args, c.singleDash);
    EXPECT_TRUE(read.argument.isThreads);
    EXPECT_EQ(read.argument.error, "");
    EXPECT_EQ(read.threads, c.threads);
    EXPECT_EQ(read.index, c.lastIndex);
  }
}

TEST(ThreadsOption, RefusesWithOneLineAndLeavesOtherOptionsAlone) {
  const struct {
    std::vector<const char*> args;
    bool singleDash;
    std::optional<int> before;
    const char* error;  // null: not --threads at all
  } cases[] = {
      {{"--threads", "0"}, false, {}, "--threads: '0' is not a whole number from 1 to 64"},
      {{"--threads", "65"}, false, {}, "--threads: '65' is not a whole number from 1 to 64"},
      {{"--threads=-2"}, false, {}, "--threads: '-2' is not a whole number from 1 to 64"},
      {{"--threads", "two"}, false, {}, "--threads: 'two' is not a whole number from 1 to 64"},
      {{"--threads="}, false, {}, "--threads: '' is not a whole number from 1 to 64"},
      {{"--threads", "1000000000"}, false, {}, "--threads: '1000000000' is not a whole number from 1 to 64"},
      {{"--threads"}, false, {}, "--threads: missing value, a whole number from 1 to 64"},
      {{"--threads", "2"}, false, 4, "--threads: given more than once"},
      {{"-threads", "2"}, false, {}, nullptr},
      {{"--threadsafe"}, false, {}, nullptr},
      {{"--thread", "2"}, false, {}, nullptr},
      {{"threads"}, true, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Read read = ReadArguments(c.args, c.singleDash, c.before);
    EXPECT_EQ(read.argument.isThreads, c.error != nullptr);
    EXPECT_EQ(read.argument.error, c.error != nullptr ? c.error : "");
  }
}

// What taskset or a container allows the process is what it draws with, not every
// processor the machine has.
TEST(Processors, AreThoseTheProcessMayRunOn) {
  const int available = platform::ProcessorsAvailable();
  EXPECT_GE(available, 1);
  EXPECT_LE(available, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
#if defined(__linux__)
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  ASSERT_EQ(CPU_COUNT(&before), available);
  // Down to one of them; this thread's affinity is the process's as sched_getaffinity(0) reads it.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(platform::ProcessorsAvailable(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
#endif
}

TEST(Processors, TheProgramsDrawWithThoseAskedForElseWithEvery) {
  EXPECT_EQ(platform::DrawingThreadsOrAll(3), 3);
  EXPECT_EQ(platform::DrawingThreadsOrAll(std::nullopt), platform::ProcessorsAvailable());
}

}  // namespace
