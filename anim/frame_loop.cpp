// The frame loop: keys, then a frame begun, its body and its end a step, the host's wait between steps.
#include "anim/frame_loop.h"

std::optional<LoopEnd> FrameLoop::TakeKeys() {
  if (host_.WindowGone()) return LoopEnd::WindowGone;
  if (host_.KeyHits(LoopKey::Space) != 0) animation_.moving = !animation_.moving;
  if (host_.KeyHits(LoopKey::Escape) != 0) return LoopEnd::Quit;
  if (host_.CloseRequested()) return LoopEnd::Quit;  // asked only when Escape gave nothing
  return std::nullopt;
}

std::optional<LoopEnd> FrameLoop::Step() {
  if (started_) {
    if (const auto end = TakeKeys()) return end;
  }
  started_ = true;
  host_.BeginFrame();
  lastDrawn_ = RunFrameBody(animation_).drawn;  // clear, update phase (while moving), draw phase
  if (animation_.settings.fps) overlay_.Frame(host_.MillisecondsNow());
  host_.EndFrame();
  return std::nullopt;
}

LoopEnd RunFrameLoop(Animation& animation, WaitingHost& host, std::string& why) {
  FrameLoop loop(animation, host);
  for (;;) {
    if (const auto end = loop.Step()) return *end;
    if (!host.Wait(loop.StillUntilInput(), why)) return LoopEnd::WaitFailed;
  }
}
