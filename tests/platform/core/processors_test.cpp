// The processors a process may run on, and the drawing threads the native programs take.
#include "platform/core/processors.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <thread>

namespace {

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
