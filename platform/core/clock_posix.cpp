// The clocks on Linux and other POSIX systems: the millisecond count from the boot-time
// clock, the steady clock from CLOCK_MONOTONIC, and clock_nanosleep on an absolute
// deadline, precise to the kernel's timer slack.
#include "platform/core/clock.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

constexpr long kNanosecondsPerSecond = 1000000000L;

}  // namespace

std::uint32_t MillisecondClock() {
  timespec now{};
#if defined(CLOCK_BOOTTIME)
  clock_gettime(CLOCK_BOOTTIME, &now);
#else
  clock_gettime(CLOCK_MONOTONIC, &now);
#endif
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);  // wraps like a 32-bit tick count
}

SteadyTime SteadyNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

SleepEnd SleepUntil(SteadyTime deadline, std::string& why) {
  const auto count = deadline.count();
  timespec until{};
  until.tv_sec = static_cast<time_t>(count / kNanosecondsPerSecond);
  until.tv_nsec = static_cast<long>(count % kNanosecondsPerSecond);
  if (until.tv_nsec < 0) {  // a deadline before the epoch: long past
    until.tv_sec = 0;
    until.tv_nsec = 0;
  }
  const int error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
  if (error == 0) return SleepEnd::Reached;
  if (error == EINTR) return SleepEnd::Interrupted;
  why = std::string("sleeping until the next frame failed: ") + std::strerror(error);
  return SleepEnd::Failed;
}

}  // namespace platform
