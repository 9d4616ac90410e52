// Inside the timers: a timer's thread and where it posts its ticks, and how the loop
// thread counts them. For the platform's event code and the tests, not for callers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// The tick bookkeeping of one timer on the loop thread: ticks counted so far, and the
// count when the previous wait returned. Both wrap as 32-bit values.
class TickCount {
 public:
  void Add() { ++count_; }
  bool HasNew() const { return count_ != atLastWait_; }
  // Ticks counted since the previous call (what a wait returns); marks them as seen.
  std::int32_t TakeNew();
  std::uint32_t Count() const { return count_; }

 private:
  std::uint32_t count_ = 0;
  std::uint32_t atLastWait_ = 0;
};

// Where a timer thread sends its ticks. Called on the timer's own thread.
class TickSink {
 public:
  virtual ~TickSink() = default;
  virtual void PostTick(std::uint32_t timerId) = 0;
};

// The thread of one timer. Tick n (n = 1, 2, ...) is posted at start + n periods, on
// an absolute monotonic schedule, so late wake-ups never add up to drift.
class TickThread {
 public:
  TickThread(std::uint32_t timerId, std::chrono::milliseconds period, TickSink& sink);
  ~TickThread();
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;

  // Starts ticking from now. False, with the reason in `why`, when no thread can start.
  bool Start(std::string& why);
  // Stops the thread and waits for it to end; no tick is posted after it returns.
  void Stop();
  // Whether the thread was started and has not been stopped.
  bool Running() const { return thread_.joinable(); }

 private:
  void Run(std::chrono::steady_clock::time_point start);

  const std::uint32_t timerId_;
  const std::chrono::milliseconds period_;
  TickSink& sink_;
  std::mutex mutex_;
  std::condition_variable stopRequested_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
