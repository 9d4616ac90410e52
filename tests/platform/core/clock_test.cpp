// The clocks: the millisecond count from the system's start, and the steady clock's
// absolute sleep.
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace {

using platform::SleepEnd;
using platform::SteadyTime;
using std::chrono::microseconds;

// The system's uptime in milliseconds, from /proc/uptime (seconds with two decimals).
double UptimeMs() {
  std::ifstream uptime("/proc/uptime");
  double seconds = -1.0;
  uptime >> seconds;
  return seconds * 1000.0;
}

TEST(MillisecondClock, CountsFromSystemStartAndAdvancesWithTime) {
  const double uptime = UptimeMs();
  const std::uint32_t first = platform::MillisecondClock();
  if (uptime >= 0.0) {
    const double expected = std::fmod(uptime, 4294967296.0);  // the count wraps at 2^32
    EXPECT_NEAR(static_cast<double>(first), expected, 2000.0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::uint32_t later = platform::MillisecondClock();
  const std::uint32_t elapsed = later - first;  // modulo 2^32, across a wrap too
  EXPECT_GE(elapsed, 30u);
  EXPECT_LT(elapsed, 10000u);
}

// The real clock: an absolute sleep never ends before its deadline, and one already
// past ends at once.
TEST(SteadySleep, EndsOnlyOnceTheDeadlineIsReached) {
  std::string why;
  for (const auto ahead : {microseconds(-5000), microseconds(0), microseconds(300), microseconds(2000)}) {
    const SteadyTime deadline = platform::SteadyNow() + ahead;
    SleepEnd end;
    do {
      end = platform::SleepUntil(deadline, why);
    } while (end == SleepEnd::Interrupted);
    ASSERT_EQ(end, SleepEnd::Reached) << why;
    EXPECT_GE(platform::SteadyNow(), deadline) << ahead.count() << " us ahead";
  }
}

}  // namespace
