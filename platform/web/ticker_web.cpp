// Frame ticks on the browser's timeouts: one timeout at a time, aimed at the next tick of
// the grid; the page's visibility starts and stops them.
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cmath>

#include "platform/core/tick_grid.h"
#include "platform/web/ticker.h"

namespace platform::web {
namespace {

struct Ticker {
  TickGrid grid{16.0};
  TickCallback tick = nullptr;
  void* data = nullptr;
  long timeout = 0;  // the pending timeout, 0 when none
};

Ticker ticker;

void OnTimeout(void* /*unused*/);

// Browsers may cut a timeout's fraction of a millisecond and call back just before the
// tick, which would cost a second timeout: the delay is rounded up instead.
void ScheduleNextTick() {
  const double now = emscripten_get_now();
  ticker.timeout = emscripten_set_timeout(OnTimeout, std::ceil(ticker.grid.DelayToNextTick(now)), nullptr);
}

void OnTimeout(void* /*unused*/) {
  ticker.timeout = 0;
  if (ticker.grid.TakeTick(emscripten_get_now())) ticker.tick(ticker.data);
  ScheduleNextTick();
}

void StopTimeout() {
  if (ticker.timeout != 0) emscripten_clear_timeout(ticker.timeout);
  ticker.timeout = 0;
}

EM_BOOL OnVisibilityChange(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* /*data*/) {
  StopTimeout();
  if (!event->hidden) {
    ticker.grid.Restart(emscripten_get_now());
    ScheduleNextTick();
  }
  return EM_FALSE;
}

}  // namespace

void StartTicks(double periodMs, TickCallback tick, void* data) {
  StopTimeout();
  ticker.grid = TickGrid(periodMs);
  ticker.tick = tick;
  ticker.data = data;
  ticker.grid.Restart(emscripten_get_now());
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
  EmscriptenVisibilityChangeEvent visibility{};
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden) return;
  ScheduleNextTick();
}

double NowMs() { return emscripten_get_now(); }

void CallSoon(TickCallback work, void* data) { emscripten_set_timeout(work, 0.0, data); }

}  // namespace platform::web
