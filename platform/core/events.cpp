// Routing of the loop thread's events into its state.
#include "platform/core/events.h"

#include "platform/core/timer.h"

namespace platform {
namespace {

EventSource* loopSource = nullptr;

}  // namespace

void InputState::Handle(const InputEvent& event) {
  switch (event.kind) {
    case InputKind::KeyDown:
      keyboard.Press(event.key);
      break;
    case InputKind::KeyUp:
      keyboard.Release(event.key);
      break;
    case InputKind::FocusChange:
      // A key released while another application has the focus may never be reported here, so
      // activation and deactivation both clear the keys.
      keyboard.ClearKeys();
      break;
    case InputKind::CloseRequest:
      keyboard.RequestClose();
      break;
  }
}

bool ProcessPending(EventSource& source, InputState& state) {
  bool any = false;
  InputEvent event;
  // Poll never asks the window system, so this drains only what an earlier Pump or WaitForEvent
  // queued.
  while (source.Poll(event)) {
    state.Handle(event);
    any = true;
  }
  return any;
}

void SetLoopEventSource(EventSource* source) {
  // Setting the same source again leaves timers running; otherwise they stop while loopSource
  // still holds the old one.
  if (source != loopSource) StopTimers();
  loopSource = source;
}

EventSource* LoopEventSource() { return loopSource; }

InputState& LoopInput() {
  // Built on the first call; changing the source does not reset it.
  static InputState state;
  return state;
}

void ProcessLoopEvents() {
  if (loopSource != nullptr) ProcessPending(*loopSource, LoopInput());
}

}  // namespace platform
