// The page's frame ticks: the browser calls back on a fixed schedule of ticks, at most
// once a tick, never in bursts after a delay, and not at all while the page is hidden.
#pragma once

#include <chrono>

namespace platform::web {

using TickCallback = void (*)(void* data);

// Calls `tick(data)` once a tick of `period`, the first one period from now, for as
// long as the page lives. While the page is hidden no tick is called; when it shows again
// the schedule starts afresh.
void StartTicks(std::chrono::nanoseconds period, TickCallback tick, void* data);

// Calls `work(data)` as soon as the browser has handled what is waiting (painting,
// input): the way to give it a turn between slices of a long run.
void CallSoon(TickCallback work, void* data);

}  // namespace platform::web
