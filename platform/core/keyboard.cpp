// Key-hit counting and the close-request flag, fed by the loop thread's events.
#include "platform/core/keyboard.h"

#include <limits>
#include <utility>

#include "platform/core/events.h"

namespace platform {

// Turns presses and close requests into counts and a flag that a query resets as it reads them.
// The free functions process queued events first, so the answer includes them.
void KeyboardState::Press(std::int32_t key) {
  if (!Valid(key) || down_[key]) return;
  down_[key] = true;
  // Stops at the largest value, because signed overflow is undefined.
  if (hits_[key] < std::numeric_limits<std::int32_t>::max()) ++hits_[key];
}

void KeyboardState::Release(std::int32_t key) {
  if (Valid(key)) down_[key] = false;
}

void KeyboardState::ClearKeys() {
  down_.fill(false);
  hits_.fill(0);
}

std::int32_t KeyboardState::TakeHits(std::int32_t key) {
  if (!Valid(key)) return 0;
  // Press, Press, Release, Press gives 2 here, and 0 when asked again.
  const std::int32_t hits = hits_[key];
  hits_[key] = 0;
  return hits;
}

bool KeyboardState::TakeCloseRequest() { return std::exchange(closeRequested_, false); }

std::int32_t TakeKeyHits(std::int32_t key) {
  ProcessLoopEvents();
  return LoopInput().keyboard.TakeHits(key);
}

bool CloseRequested() {
  ProcessLoopEvents();
  return LoopInput().keyboard.TakeCloseRequest();
}

}  // namespace platform
