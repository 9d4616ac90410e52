// The loop thread's event source on SDL's event queue, and SDL keys as Windows
// virtual-key codes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/events.h"

namespace platform {

// What the window's events ask of the display. Both run on the loop thread, while it
// processes its events; either may be empty.
struct WindowHandlers {
  std::function<void()> exposed;      // part of the window must be shown again
  std::function<void()> deviceReset;  // the renderer lost its device and its textures
};

class WindowEventSource : public EventSource {
 public:
  virtual void SetWindowHandlers(WindowHandlers handlers) = 0;
};

// The source on SDL's queue; SDL's events must have started. It runs on the loop thread,
// the handlers included.
std::unique_ptr<WindowEventSource> CreateSdlEventSource();

// The Windows virtual-key code of an SDL key, from its key code (layout-dependent) and,
// for letters and digits on non-Latin layouts, its scancode (position). 0 when the key
// has no code.
std::int32_t VirtualKeyFromSdl(std::int32_t keycode, std::int32_t scancode);

}  // namespace platform
