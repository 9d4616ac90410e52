// Periodic timers: ticks made on their own thread at a fixed period, counted by the loop
// thread when it processes its events, and a blocking wait for the next tick.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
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

// A running timer, owned by the platform until the process ends.
class Timer;

// Creates a timer ticking every `period` from now. nullptr, with the reason in `why`,
// when the period is under 1 ms, the platform has not started, or the timer thread
// cannot start.
Timer* CreateTimer(std::chrono::milliseconds period, std::string& why);

// Blocks, processing every window event meanwhile, until at least one tick of `timer`
// has been counted since the previous wait returned; returns how many. However many
// ticks arrived during a slow frame, they release this one wait only. A stopped timer,
// or a platform that has stopped, gives 0 at once. Nothing, with the reason in `why`,
// when the window system's wait failed.
std::optional<std::int32_t> WaitTimer(Timer& timer, std::string& why);

// Stops every timer's thread; part of ending the process. Safe before or after the
// platform stops, and more than once.
void StopTimers();

}  // namespace platform
