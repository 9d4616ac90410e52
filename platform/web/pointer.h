// Taps and clicks on the page's canvas, counted as the keyboard counts its keys: a touch
// screen's way of pressing Space.
#pragma once

#include <cstdint>

namespace platform::web {

// Starts counting presses of the primary pointer on the canvas (a finger, a pen, the
// mouse's main button), through pointer events: a tap that the browser also reports as
// mouse events counts once.
void ListenToTaps();

// Presses since the previous call; resets the count.
std::int32_t TakeTapHits();

}  // namespace platform::web
