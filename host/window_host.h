// The frame loop's host for the program and the screensaver, written once: their display
// (whose window may go), their frame timer, their keyboard and close requests.
#pragma once

#include <cstdint>
#include <string>

#include "anim/frame_loop.h"
#include "platform/core/timer.h"
#include "platform/display/display.h"

class WindowHost final : public WaitingHost {
 public:
  WindowHost(platform::Display& display, platform::Timer& frameTimer) : display_(display), frameTimer_(frameTimer) {}

  void BeginFrame() override { display_.BeginFrame(); }
  void EndFrame() override { display_.EndFrame(); }
  bool Wait(bool untilInput, std::string& why) override;
  std::int32_t KeyHits(LoopKey key) override;
  // SIGTERM, SIGINT, the close box; on Windows' full-screen saver any key, button or
  // mouse move.
  bool CloseRequested() override;
  // A foreign window destroyed by its owner, or refusing our drawing.
  bool WindowGone() override { return display_.WindowGone(); }
  std::uint32_t MillisecondsNow() override;

 private:
  platform::Display& display_;
  platform::Timer& frameTimer_;
};
