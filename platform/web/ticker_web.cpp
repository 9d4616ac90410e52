// Frame ticks on the browser's timeouts: one timeout at a time, aimed at the next tick of
// the schedule; the page's visibility starts and stops them.
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>

#include "platform/core/clock.h"
#include "platform/web/ticker.h"

namespace platform::web {
namespace {

void OnTimeout(void* ticker) { static_cast<Ticker*>(ticker)->Timeout(); }

EM_BOOL OnVisibilityChange(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* ticker) {
  static_cast<Ticker*>(ticker)->VisibilityChanged(event->hidden != 0);
  return EM_FALSE;
}

}  // namespace

// Browsers may cut a timeout's fraction of a millisecond and call back just before the
// tick, which would cost a second timeout: the delay is rounded up to whole milliseconds.
void Ticker::ScheduleNextTick() {
  const auto delay = std::max(schedule_->NextTick() - SteadyNow(), std::chrono::nanoseconds{0});
  const double delayMs = static_cast<double>(std::chrono::ceil<std::chrono::milliseconds>(delay).count());
  timeout_ = emscripten_set_timeout(OnTimeout, delayMs, this);
}

void Ticker::Timeout() {
  timeout_ = 0;
  const std::int64_t fallen = schedule_->TakeTicks(SteadyNow());
  passed_ += fallen;
  if (fallen > 0) tick_(data_);
  ScheduleNextTick();
}

void Ticker::StopTimeout() {
  if (timeout_ != 0) emscripten_clear_timeout(timeout_);
  timeout_ = 0;
}

void Ticker::VisibilityChanged(bool hidden) {
  StopTimeout();
  if (!hidden) {
    schedule_->Restart(SteadyNow());
    ScheduleNextTick();
  }
}

void Ticker::Start(std::chrono::nanoseconds period, TickCallback tick, void* data) {
  StopTimeout();
  schedule_ = TickSchedule(SteadyNow(), period);
  tick_ = tick;
  data_ = data;
  emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibilityChange);
  EmscriptenVisibilityChangeEvent visibility{};
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden) return;
  ScheduleNextTick();
}

void CallSoon(TickCallback work, void* data) { emscripten_set_timeout(work, 0.0, data); }

}  // namespace platform::web
