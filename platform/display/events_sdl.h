// The loop thread's event source on SDL's event queue, the display's handlers for what
// the window's events ask of it, and the program's keys among SDL's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/events.h"

namespace platform {

// What the window's events ask of the display. Both run on the loop thread, while it
// processes its events; either may be empty.
struct WindowHandlers {
  std::function<void()> exposed;      // part of the window must be shown again
  std::function<void()> deviceReset;  // the renderer lost its device and its textures
};

// Replaces the display's handlers; empty ones when the display closes.
void SetWindowHandlers(WindowHandlers handlers);

// The source on SDL's queue; SDL's events must have started. It runs on the loop thread,
// the handlers included.
std::unique_ptr<EventSource> CreateSdlEventSource();

// The Windows virtual-key code of the SDL key `keycode` for the keys the program asks
// for (Space, Escape); 0 for every other key, which the loop ignores.
std::int32_t VirtualKeyFromSdl(std::int32_t keycode);

}  // namespace platform
