// The screensaver's run and its side of the frame loop.
#include "saver/run_saver.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "anim/frame.h"
#include "anim/frame_loop.h"
#include "anim/scene.h"
#include "gfx/backends/cpu.h"
#include "platform/core/clock.h"
#include "platform/core/processors.h"
#include "platform/core/keyboard.h"
#include "platform/core/timer.h"
#include "platform/display/display_sdl.h"
#include "platform/display/platform_sdl.h"
#include "platform/display/process.h"

namespace {

// The window we drew into is gone, and with it everything shown: nothing is left to put
// back. Tearing down a renderer whose window has vanished can take the OpenGL driver most
// of a second, and the window's owner waits for us; the system and the X server reclaim
// the rest at once.
[[noreturn]] void EndAfterWindowGone() {
  std::fflush(nullptr);
  std::_Exit(0);
}

// The run's failure, which must end the process.
[[noreturn]] void Fail(const SaverRun& run, const char* what, const std::string& why) {
  run.fail(what, why);
  platform::EndProcess(1);
}

// The screensaver's side of the frame loop: its display, whose window may go, its frame
// timer and its keyboard.
class SaverHost final : public WaitingHost {
 public:
  SaverHost(platform::Display& display, platform::Timer& frameTimer) : display_(display), frameTimer_(frameTimer) {}

  void BeginFrame() override { display_.BeginFrame(); }
  void EndFrame() override { display_.EndFrame(); }
  bool Wait(bool untilInput, std::string& why) override {
    return (untilInput ? platform::WaitTimerAfterInput(frameTimer_, why) : platform::WaitTimer(frameTimer_, why))
        .has_value();
  }
  std::uint32_t MillisecondsNow() override { return platform::MillisecondClock(); }
  std::int32_t KeyHits(LoopKey key) override {
    return platform::TakeKeyHits(key == LoopKey::Space ? platform::kKeySpace : platform::kKeyEscape);
  }
  // SIGTERM, SIGINT, the close box; on Windows' full screen any key, button or mouse move.
  bool CloseRequested() override { return platform::CloseRequested() || platform::SaverInputEnded(); }
  bool WindowGone() override { return display_.WindowGone(); }

 private:
  platform::Display& display_;
  platform::Timer& frameTimer_;
};

}  // namespace

void RunSaver(const SaverRun& run) {
  std::string why;
  gfx::SetCpuDrawingThreads(platform::DrawingThreadsOrAll(run.threads));
  if (!platform::StartPlatform(why)) Fail(run, "cannot open the display", why);
  platform::SetAppTitle("Lumora");
  std::unique_ptr<platform::Display> display = platform::OpenSaverDisplay(run.window, why);
  if (display == nullptr) {
    // Closed while we were setting up (a preview the user left at once): done, not failed.
    if (platform::SaverWindowGone()) EndAfterWindowGone();
    platform::SaverWindowFailed(why);  // the X server's own reason, where it gave one
    Fail(run, "cannot draw into the window", why);
  }
  platform::Timer* frameTimer = platform::CreateTimer(kFramePeriod, why);
  if (frameTimer == nullptr) {
    display.reset();
    Fail(run, "cannot start the frame timer", why);
  }
  Animation animation;
  StartAnimation(animation, platform::MillisecondClock(), run.settings);

  SaverHost host(*display, *frameTimer);
  const LoopEnd end = RunFrameLoop(animation, host, why);
  // A window that went ends the saver quietly; one that still exists but refuses our
  // drawing is a failure, told in one line.
  if (end == LoopEnd::WindowGone && !platform::SaverWindowFailed(why)) EndAfterWindowGone();
  display.reset();
  if (end == LoopEnd::WindowGone) Fail(run, "cannot draw into the window", why);
  if (end == LoopEnd::WaitFailed) Fail(run, "cannot wait for the frame timer", why);
  platform::EndProcess(0);
}
