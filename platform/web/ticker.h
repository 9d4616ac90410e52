// The page's frame ticks: the browser calls back on a fixed grid of ticks, at most once
// a tick, never in bursts after a delay, and not at all while the page is hidden.
#pragma once

namespace platform::web {

// Milliseconds on the page's monotonic clock (fractions included).
double NowMs();

using TickCallback = void (*)(void* data);

// Calls `tick(data)` once a tick of `periodMs` milliseconds, the first one period from
// now, for as long as the page lives. While the page is hidden no tick is called; when
// it shows again the grid starts afresh.
void StartTicks(double periodMs, TickCallback tick, void* data);

// Calls `work(data)` as soon as the browser has handled what is waiting (painting,
// input): the way to give it a turn between slices of a long run.
void CallSoon(TickCallback work, void* data);

}  // namespace platform::web
