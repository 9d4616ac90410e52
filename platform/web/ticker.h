// The page's frame ticks: the browser calls back on a fixed schedule of ticks, at most
// once a tick, never in bursts after a delay, and not at all while the page is hidden.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/core/tick_schedule.h"

namespace platform::web {

using TickCallback = void (*)(void* data);

class Ticker {
 public:
  Ticker() = default;
  Ticker(const Ticker&) = delete;  // the browser calls back into it where it is
  Ticker& operator=(const Ticker&) = delete;

  // Calls `tick(data)` once a tick of `period`, the first one period from now, for as
  // long as the page lives (and the ticker with it). While the page is hidden no tick is
  // called; when it shows again the schedule starts afresh.
  void Start(std::chrono::nanoseconds period, TickCallback tick, void* data);

  // The ticks of the schedule that have fallen so far while the page was shown, whether
  // called back or passed over by a late call: the page's pace on its own clock, beside
  // which a loaded machine's missed ticks show.
  std::int64_t TicksPassed() const { return passed_; }

  // The browser's calls, for ticker_web.cpp.
  void Timeout();
  void VisibilityChanged(bool hidden);

 private:
  void ScheduleNextTick();
  void StopTimeout();

  std::optional<TickSchedule> schedule_;  // from the first Start on
  TickCallback tick_ = nullptr;
  void* data_ = nullptr;
  long timeout_ = 0;         // the pending timeout, 0 when none
  std::int64_t passed_ = 0;  // ticks fallen while shown, called back or not
};

// Calls `work(data)` as soon as the browser has handled what is waiting (painting,
// input): the way to give it a turn between slices of a long run.
void CallSoon(TickCallback work, void* data);

}  // namespace platform::web
