// The loop thread's event source on SDL's event queue, the display the window's events
// go to, and the program's keys among SDL's.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/events.h"

namespace platform {

class Display;

// The open display, which the window's events reach on the loop thread while it
// processes them: part of the window to be shown again, the renderer's device lost with
// its textures. nullptr when none is open.
void SetEventDisplay(Display* display);
Display* EventDisplay();

// The source on SDL's queue; SDL's events must have started. It runs on the loop thread,
// the handlers included.
std::unique_ptr<EventSource> CreateSdlEventSource();

// The Windows virtual-key code of the SDL key `keycode` for the keys the program asks
// for (Space, Escape); 0 for every other key, which the loop ignores.
std::int32_t VirtualKeyFromSdl(std::int32_t keycode);

}  // namespace platform
