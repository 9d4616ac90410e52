// The frame loop every front end runs, written once: the frame begun on the screen, its
// body (and, with the fps setting, the frame rate drawn over it), its end, the wait for
// the frame timer's next tick, then the keys (Space stops and restarts the
// walkers; Escape or a close request ends the loop). Front ends differ only in their
// host: how a frame reaches their screen, how they wait, where keys come from. The loop
// sees no operating system, only the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "anim/frame.h"
#include "anim/frame_rate_overlay.h"

// The keys the loop asks for.
enum class LoopKey { Space, Escape };

// What the loop needs of the front end that runs it.
class LoopHost {
 public:
  virtual ~LoopHost() = default;
  // Begins a frame, before its body: the screen decides whether it is drawn (the body
  // runs either way).
  virtual void BeginFrame() = 0;
  // Ends the frame just drawn: it goes on the screen, never waiting for the display.
  virtual void EndFrame() = 0;
  // Presses of `key` since it was last asked for.
  virtual std::int32_t KeyHits(LoopKey key) = 0;
  // Whether the window was asked to close since this was last asked.
  virtual bool CloseRequested() = 0;
  // Whether the window drawn into is gone (its owner destroyed it).
  virtual bool WindowGone() { return false; }
  // The millisecond clock (it may wrap), read once a frame for the frame-rate overlay.
  virtual std::uint32_t MillisecondsNow() = 0;
};

// A host that blocks between frames: the native front ends.
class WaitingHost : public LoopHost {
 public:
  // Blocks until the frame timer's next tick, taking in the window's events; with
  // `untilInput` (paused, nothing left on screen) first until any input comes, without
  // waking at every tick. False, with the reason in `why`, when the wait failed.
  virtual bool Wait(bool untilInput, std::string& why) = 0;
};

// Why the loop ended.
enum class LoopEnd {
  Quit,        // Escape or a close request
  WindowGone,  // the window drawn into was destroyed by its owner
  WaitFailed,  // the host could not wait for the next tick
};

// The loop one step at a time, for a host that is called back once a tick (a web page);
// RunFrameLoop drives it for the native front ends.
class FrameLoop {
 public:
  FrameLoop(Animation& animation, LoopHost& host) : animation_(animation), host_(host) {}

  // The keys that came since the last step (none before the first), then, unless they
  // ended the loop, one frame: begun, its body, its end. Nothing while the loop runs on.
  std::optional<LoopEnd> Step();

  // Whether the frames stay the same until input: paused, nothing left on screen.
  bool StillUntilInput() const { return !animation_.moving && lastDrawn_ == 0; }

 private:
  std::optional<LoopEnd> TakeKeys();

  Animation& animation_;
  LoopHost& host_;
  FrameRateOverlay overlay_;
  bool started_ = false;
  std::int32_t lastDrawn_ = -1;  // points the last frame drew; none before the first
};

// The native loop: the first frame at once, then a wait before each next one, until the
// keys, the window or a failed wait (its reason in `why`) end it.
LoopEnd RunFrameLoop(Animation& animation, WaitingHost& host, std::string& why);
