// Frame ticks on the browser's timeouts: one timeout at a time, aimed at the next tick of
// the schedule; the page's visibility starts and stops them.
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/core/clock.h"
#include "platform/core/tick_schedule.h"
#include "platform/web/ticker.h"

namespace platform::web {
namespace {

struct Ticker {
  std::optional<TickSchedule> schedule;  // from the first StartTicks on
  TickCallback tick = nullptr;
  void* data = nullptr;
  long timeout = 0;  // the pending timeout, 0 when none
};

Ticker ticker;

void OnTimeout(void* /*unused*/);

// Browsers may cut a timeout's fraction of a millisecond and call back just before the
// tick, which would cost a second timeout: the delay is rounded up to whole milliseconds.
void ScheduleNextTick() {
  const auto delay = std::max(ticker.schedule->NextTick() - SteadyNow(), std::chrono::nanoseconds{0});
  const double delayMs = static_cast<double>(std::chrono::ceil<std::chrono::milliseconds>(delay).count());
  ticker.timeout = emscripten_set_timeout(OnTimeout, delayMs, nullptr);
}

void OnTimeout(void* /*unused*/) {
  ticker.timeout = 0;
  if (ticker.schedule->TakeTicks(SteadyNow()) > 0) ticker.tick(ticker.data);
  ScheduleNextTick();
}

void StopTimeout() {
  if (ticker.timeout != 0) emscripten_clear_timeout(ticker.timeout);
  ticker.timeout = 0;
}

EM_BOOL OnVisibilityChange(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* /*data*/) {
  StopTimeout();
  if (!event->hidden) {
    ticker.schedule->Restart(SteadyNow());
    ScheduleNextTick();
  }
  return EM_FALSE;
}

}  // namespace

void StartTicks(std::chrono::nanoseconds period, TickCallback tick, void* data) {
  StopTimeout();
  ticker.schedule = TickSchedule(SteadyNow(), period);
  ticker.tick = tick;
  ticker.data = data;
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
  EmscriptenVisibilityChangeEvent visibility{};
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden) return;
  ScheduleNextTick();
}

void CallSoon(TickCallback work, void* data) { emscripten_set_timeout(work, 0.0, data); }

}  // namespace platform::web
