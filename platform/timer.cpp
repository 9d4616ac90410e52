// Periodic timers: a thread per timer posts ticks on an absolute schedule; the loop
// thread counts them and waits for them.
#include "platform/timer.h"

#include <memory>
#include <system_error>
#include <vector>

#include "platform/events.h"
#include "platform/timer_internal.h"

namespace platform {

struct Timer {
  Timer(std::uint32_t timerId, std::chrono::milliseconds period, TickSink& sink)
      : id(timerId), thread(timerId, period, sink) {}
  const std::uint32_t id;
  TickThread thread;
};

namespace {

// Timers live until the process ends; ids are never reused, so a tick still queued
// for a stopped timer can never be counted for another one.
std::vector<std::unique_ptr<Timer>>& Timers() {
  static std::vector<std::unique_ptr<Timer>> timers;
  return timers;
}
std::uint32_t lastTimerId = 0;

}  // namespace

std::int32_t TickCount::TakeNew() {
  const std::uint32_t fresh = count_ - atLastWait_;  // modulo 2^32, like the count
  atLastWait_ = count_;
  return static_cast<std::int32_t>(fresh);
}

TickThread::TickThread(std::uint32_t timerId, std::chrono::milliseconds period, TickSink& sink)
    : timerId_(timerId), period_(period), sink_(sink) {}

TickThread::~TickThread() { Stop(); }

bool TickThread::Start(std::string& why) {
  const auto start = std::chrono::steady_clock::now();
  try {
    thread_ = std::thread([this, start] { Run(start); });
  } catch (const std::system_error& error) {
    why = error.what();
    return false;
  }
  return true;
}

void TickThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopRequested_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TickThread::Run(std::chrono::steady_clock::time_point start) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (std::int64_t tick = 1;; ++tick) {
    const auto due = start + tick * period_;
    if (stopRequested_.wait_until(lock, due, [this] { return stopping_; })) return;
    sink_.PostTick(timerId_);
  }
}

Timer* CreateTimer(std::chrono::milliseconds period, std::string& why) {
  if (period < std::chrono::milliseconds(1)) {
    why = "a timer's period must be at least 1 ms";
    return nullptr;
  }
  EventSource* source = LoopEventSource();
  if (source == nullptr) {
    why = "the platform has not started";
    return nullptr;
  }
  auto timer = std::make_unique<Timer>(++lastTimerId, period, *source);
  LoopInput().AddTimer(timer->id);
  if (!timer->thread.Start(why)) {
    LoopInput().RemoveTimer(timer->id);
    return nullptr;
  }
  Timers().push_back(std::move(timer));
  return Timers().back().get();
}

std::optional<std::int32_t> WaitTimer(Timer& timer, std::string& why) {
  EventSource* source = LoopEventSource();
  if (source == nullptr || !timer.thread.Running()) return 0;  // no tick will come
  return WaitForNewTicks(*source, LoopInput(), timer.id, why);
}

void StopTimers() {
  for (auto& timer : Timers()) timer->thread.Stop();
}

}  // namespace platform
