// The program's and the screensaver's side of the frame loop.
#include "host/window_host.h"

#include "platform/core/clock.h"
#include "platform/core/keyboard.h"
#include "platform/display/saver_window.h"

// Passes the frame loop's questions on to the platform layer; a wait whose result holds no value
// becomes false, with its reason left in `why`.
bool WindowHost::Wait(bool untilInput, std::string& why) {
  return (untilInput ? platform::WaitTimerAfterInput(frameTimer_, why) : platform::WaitTimer(frameTimer_, why))
      .has_value();
}

std::int32_t WindowHost::KeyHits(LoopKey key) {
  return platform::TakeKeyHits(key == LoopKey::Space ? platform::kKeySpace : platform::kKeyEscape);
}

// SaverInputEnded is asked only when no close request was taken.
bool WindowHost::CloseRequested() { return platform::CloseRequested() || platform::SaverInputEnded(); }

std::uint32_t WindowHost::MillisecondsNow() { return platform::MillisecondClock(); }
