// The loop thread's events as the platform's logic sees them (keys, focus, close
// requests), the state they change, and the two ways of taking them in: processing what
// is pending, and waiting for more until a deadline. No SDL here: the window layer
// supplies the event source, and tests supply a scripted one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/keyboard.h"

namespace platform {

enum class InputKind {
  KeyDown,       // `key` pressed, or auto-repeated while held
  KeyUp,         // `key` released
  FocusChange,   // the application was activated or deactivated
  CloseRequest,  // close box, Alt+F4, the window manager's close, SIGINT
};

struct InputEvent {
  InputKind kind = InputKind::KeyDown;
  std::int32_t key = 0;  // Windows virtual-key code; 0 for keys without one
};

// The loop thread's event queue, used on the loop thread only. Events reach the queue
// only when the window system is asked for them (Pump, WaitForEvent): asking costs
// system calls, so the frame wait asks once a frame and the queries never do.
class EventSource {
 public:
  virtual ~EventSource() = default;
  // Takes the next queued event the loop cares about; false when none is queued. Never
  // blocks and never asks the window system. Events of no interest are handled or
  // dropped inside.
  virtual bool Poll(InputEvent& event) = 0;
  // Queues what the window system has for the loop, without blocking.
  virtual void Pump() = 0;
  // Queues the window system's events, blocking until at least one is queued, without
  // busy waiting. False, with the reason in `why`, when the window system's wait failed.
  virtual bool WaitForEvent(std::string& why) = 0;
};

// Everything the loop thread learns from its events. Changed only on the loop thread.
class InputState {
 public:
  KeyboardState keyboard;

  void Handle(const InputEvent& event);
};

// Handles every queued event; never blocks. Whether there was any.
bool ProcessPending(EventSource& source, InputState& state);

// The loop thread's own source (set when the platform starts, cleared when it stops)
// and state. Replacing or clearing the source first stops every timer, so that no wait
// uses a source that is about to go.
void SetLoopEventSource(EventSource* source);
EventSource* LoopEventSource();
InputState& LoopInput();

// ProcessPending on the loop's source and state; nothing before the platform starts.
void ProcessLoopEvents();

}  // namespace platform
