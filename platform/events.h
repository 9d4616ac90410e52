// The loop thread's events as the platform's logic sees them (keys, focus, close
// requests, timer ticks), the state they change, and the two ways of consuming them:
// processing what is pending, and blocking until a timer has ticked. No SDL here: the
// window layer supplies the event source, and tests supply a scripted one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/keyboard.h"
#include "platform/timer_internal.h"

namespace platform {

enum class InputKind {
  KeyDown,       // `key` pressed, or auto-repeated while held
  KeyUp,         // `key` released
  FocusChange,   // the application was activated or deactivated
  CloseRequest,  // close box, Alt+F4, the window manager's close, SIGINT
  Tick,          // one tick of timer `timer`
};

struct InputEvent {
  InputKind kind = InputKind::Tick;
  std::int32_t key = 0;     // Windows virtual-key code; 0 for keys without one
  std::uint32_t timer = 0;  // timer id of a tick
};

// The loop thread's event queue. Poll and WaitForEvent are called on the loop thread
// only; PostTick (from TickSink) on timer threads.
class EventSource : public TickSink {
 public:
  // Takes the next pending event the loop cares about; false when none is pending.
  // Never blocks. Events of no interest to the loop are handled or dropped inside.
  virtual bool Poll(InputEvent& event) = 0;
  // Blocks until at least one event (of any kind) is pending, without busy waiting.
  // False, with the reason in `why`, when the window system's wait itself failed.
  virtual bool WaitForEvent(std::string& why) = 0;
};

// Everything the loop thread learns from its events. Changed only on the loop thread.
class InputState {
 public:
  KeyboardState keyboard;

  void Handle(const InputEvent& event);

  void AddTimer(std::uint32_t timerId) { ticks_[timerId]; }
  void RemoveTimer(std::uint32_t timerId) { ticks_.erase(timerId); }
  // The tick count of a timer, nullptr for an unknown id.
  TickCount* Ticks(std::uint32_t timerId);

 private:
  std::map<std::uint32_t, TickCount> ticks_;
};

// Handles every pending event; never blocks.
void ProcessPending(EventSource& source, InputState& state);

// The wait of a timer: handles what is pending, then, while no new tick of `timerId`
// has been counted, blocks for the next event and handles everything pending again.
// Returns the ticks counted since the previous wait (0 for an unknown timer), or
// nothing, with the reason in `why`, when the blocking wait failed.
std::optional<std::int32_t> WaitForNewTicks(EventSource& source, InputState& state, std::uint32_t timerId,
                                            std::string& why);

// The loop thread's own source (set when the platform starts, cleared when it stops)
// and state. Replacing or clearing the source first stops every timer: no tick thread
// may post into a source that is about to go.
void SetLoopEventSource(EventSource* source);
EventSource* LoopEventSource();
InputState& LoopInput();

// ProcessPending on the loop's source and state; nothing before the platform starts.
void ProcessLoopEvents();

}  // namespace platform
