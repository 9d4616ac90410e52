// Routing of the loop thread's events into its state, and the timer wait.
#include "platform/events.h"

#include "platform/timer.h"

namespace platform {
namespace {

// Borrowed, not owned: nothing here deletes it, so it must be cleared before the source is
// destroyed.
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
      // A key let go while another application has the focus may send no KeyUp here and would
      // otherwise stay down.
      keyboard.ClearKeys();
      break;
    case InputKind::CloseRequest:
      keyboard.RequestClose();
      break;
    case InputKind::Tick:
      // A tick still queued when RemoveTimer erased its id finds no count and is dropped.
      if (TickCount* ticks = Ticks(event.timer)) ticks->Add();
      break;
  }
}

TickCount* InputState::Ticks(std::uint32_t timerId) {
  const auto it = ticks_.find(timerId);
  return it == ticks_.end() ? nullptr : &it->second;
}

void ProcessPending(EventSource& source, InputState& state) {
  InputEvent event;
  while (source.Poll(event)) state.Handle(event);
}

std::optional<std::int32_t> WaitForNewTicks(EventSource& source, InputState& state, std::uint32_t timerId,
                                            std::string& why) {
  // Stays valid through the loop: map entries don't move, and Handle neither adds nor removes
  // timers.
  TickCount* ticks = state.Ticks(timerId);
  if (ticks == nullptr) return 0;
  ProcessPending(source, state);
  // A key press also ends the blocking wait, hence the new check each time.
  while (!ticks->HasNew()) {
    if (!source.WaitForEvent(why)) return std::nullopt;
    ProcessPending(source, state);
  }
  return ticks->TakeNew();
}

void SetLoopEventSource(EventSource* source) {
  // Setting the same source again leaves the timers running.
  if (source != loopSource) StopTimers();
  loopSource = source;
}

EventSource* LoopEventSource() { return loopSource; }

InputState& LoopInput() {
  static InputState state;
  return state;
}

void ProcessLoopEvents() {
  if (loopSource != nullptr) ProcessPending(*loopSource, LoopInput());
}

}  // namespace platform
