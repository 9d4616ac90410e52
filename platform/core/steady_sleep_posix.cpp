// The steady clock and its sleep on Linux and other POSIX systems: CLOCK_MONOTONIC, and
// clock_nanosleep on an absolute deadline, precise to the kernel's timer slack.
#include "platform/core/steady_sleep.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

constexpr long kNanosecondsPerSecond = 1000000000L;

}  // namespace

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
