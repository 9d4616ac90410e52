// The screensaver's run.
#include "saver/run_saver.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "anim/frame.h"
#include "anim/frame_loop.h"
#include "anim/scene.h"
#include "assets/window_icon.h"
#include "gfx/backends/cpu.h"
#include "host/window_host.h"
#include "platform/core/clock.h"
#include "platform/core/processors.h"
#include "platform/core/timer.h"
#include "platform/display/display_sdl.h"
#include "platform/display/platform_sdl.h"
#include "platform/display/process.h"

namespace {

constexpr const char* kAppId = "org.lumora.Lumora";  // the desktop entry's id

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

}  // namespace

void RunSaver(const SaverRun& run) {
  std::string why;
  gfx::SetCpuDrawingThreads(platform::DrawingThreadsOrAll(run.threads));
  const platform::WindowOwner owner = run.window.kind == platform::SaverWindowKind::Foreign
                                          ? platform::WindowOwner::Foreign
                                          : platform::WindowOwner::Own;
  // The menu entry's "Full screen" action starts the saver: its own windows are the entry's.
  if (!platform::StartPlatform(kAppId, why, owner)) Fail(run, "cannot open the display", why);
  platform::SaverWindowRequest request = run.window;
  request.title = "Lumora";
  request.icon = LoadWindowIcon();
  std::unique_ptr<platform::Display> display = platform::OpenSaverDisplay(request, why);
  if (display == nullptr) {
    // Closed while we were setting up (a preview the user left at once): done, not failed.
    if (platform::SaverWindowGone()) EndAfterWindowGone();
    platform::SaverWindowFailed(why);  // the X server's own reason, where it gave one
    Fail(run, "cannot draw into the window", why);
  }
  platform::Timer* frameTimer = platform::CreateTimer(LoopStepPeriod(run.settings), why);
  if (frameTimer == nullptr) {
    display.reset();
    Fail(run, "cannot start the frame timer", why);
  }
  Animation animation;
  StartAnimation(animation, platform::MillisecondClock(), run.settings);

  WindowHost host(*display, *frameTimer);
  const LoopEnd end = RunFrameLoop(animation, host, why);
  // A window that went ends the saver quietly; one that still exists but refuses our
  // drawing is a failure, told in one line.
  if (end == LoopEnd::WindowGone && !platform::SaverWindowFailed(why)) EndAfterWindowGone();
  display.reset();
  if (end == LoopEnd::WindowGone) Fail(run, "cannot draw into the window", why);
  if (end == LoopEnd::WaitFailed) Fail(run, "cannot wait for the frame timer", why);
  platform::EndProcess(0);
}
