// The loop thread's event source on SDL's event queue, and SDL keys as Windows
// virtual-key codes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/events.h"

namespace platform {

class WindowEventSource : public EventSource {
 public:
  // Called on the loop thread when part of the window must be drawn again.
  virtual void SetExposeHandler(std::function<void()> handler) = 0;
};

// The source on SDL's queue; SDL's video must have started. nullptr, with the reason
// in `why`, when SDL has no event type left for the timer ticks.
std::unique_ptr<WindowEventSource> CreateSdlEventSource(std::string& why);

// The Windows virtual-key code of an SDL key, from its key code (layout-dependent) and,
// for letters and digits on non-Latin layouts, its scancode (position). 0 when the key
// has no code.
std::int32_t VirtualKeyFromSdl(std::int32_t keycode, std::int32_t scancode);

}  // namespace platform
