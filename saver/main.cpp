// lumora-saver's entry point: the animation in a screensaver's window, a foreign window
// or one of its own, at the window's own pixel size, until it is told to stop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "anim/frame.h"
#include "gfx/graphics.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/saver_display.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "saver/frame_rate.h"
#include "saver/saver_options.h"
#include "lumora_version.h"

namespace {

constexpr int kSceneWidth = 800;     // the animation's own drawing area, pixels
constexpr int kSceneHeight = 600;
// The frame timer's period: 1000 ms / 60 truncated to whole milliseconds, as the program's.
constexpr std::chrono::milliseconds kFramePeriod{16};
constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

[[noreturn]] void Fail(const char* what, const std::string& why) {
  std::fprintf(stderr, "lumora-saver: %s: %s\n", what, why.c_str());
  platform::EndProcess(kExitNoDisplay);
}

// Where to draw, from the options and, for --root, XSCREENSAVER_WINDOW.
platform::SaverWindowRequest WindowRequest(const SaverOptions& options) {
  platform::SaverWindowRequest request;
  request.title = "Lumora";
  switch (options.target) {
    case SaverTarget::OwnWindow:
      request.kind = platform::SaverWindowKind::Own;
      break;
    case SaverTarget::FullScreen:
      request.kind = platform::SaverWindowKind::FullScreen;
      break;
    case SaverTarget::WindowId:
      request.kind = platform::SaverWindowKind::Foreign;
      request.windowId = options.windowId;
      break;
    case SaverTarget::Root: {
      request.kind = platform::SaverWindowKind::Foreign;
      const char* named = std::getenv("XSCREENSAVER_WINDOW");
      if (named != nullptr && *named != '\0') {
        const auto id = ParseWindowId(named);
        if (!id) Fail("XSCREENSAVER_WINDOW", std::string("'") + named + "' is not a window id");
        request.windowId = *id;
      }
      break;  // no variable: 0, the root window
    }
  }
  return request;
}

// The window we drew into is gone, and with it everything shown: nothing is left to put
// back. Tearing down a renderer whose window has vanished can take the OpenGL driver most
// of a second, and the window's owner waits for us; the system and the X server reclaim
// the rest at once.
[[noreturn]] void EndAfterWindowGone() {
  std::fflush(nullptr);
  std::_Exit(0);
}

void ReportFrameRate(FrameRateMeter& meter) {
  if (const auto rate = meter.Frame(platform::MillisecondClock())) {
    std::fprintf(stderr, "lumora-saver: %.1f frames per second\n", *rate);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedSaverOptions parsed = ParseSaverOptions(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "lumora-saver: %s\n%s", parsed.error.c_str(), SaverUsage().c_str());
    return kExitUsage;
  }
  const SaverOptions& options = parsed.options;
  if (options.help) {
    std::fputs(SaverUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(lumora::VersionText("lumora-saver").c_str(), stdout);
    return 0;
  }

  std::string why;
  if (!platform::StartPlatform(why)) Fail("cannot open the display", why);
  if (!platform::OpenSaverDisplay(WindowRequest(options), why)) {
    // Closed while we were setting up (a preview the user left at once): done, not failed.
    if (platform::SaverWindowGone()) EndAfterWindowGone();
    Fail("cannot draw into the window", why);
  }
  platform::Timer* frameTimer = platform::CreateTimer(kFramePeriod, why);
  if (frameTimer == nullptr) Fail("cannot start the frame timer", why);
  Animation animation;
  StartAnimation(animation, platform::MillisecondClock());
  FrameRateMeter meter;

  for (;;) {
    int width = 0, height = 0;
    if (platform::FollowDrawingAreaSize(width, height)) {
      // A new back-end of the window's size: the scene fitted into it, drawn additively.
      gfx::SetBlend(gfx::BlendMode::Additive);
      gfx::SetView(gfx::FitView(kSceneWidth, kSceneHeight, width, height));
    }
    const FrameCounts counts = RunFrameBody(animation);
    gfx::PresentFrame();
    // Paused with nothing left on screen: no frame changes until input or a new size.
    const bool stillUntilInput = !animation.moving && counts.drawn == 0;
    const auto ticks = stillUntilInput ? platform::WaitTimerAfterInput(*frameTimer, why)
                                       : platform::WaitTimer(*frameTimer, why);
    if (!ticks) Fail("cannot wait for the frame timer", why);
    if (options.fps) ReportFrameRate(meter);
    if (platform::SaverWindowGone()) EndAfterWindowGone();
    if (platform::KeyHit(platform::kKeySpace) != 0) animation.moving = !animation.moving;
    if (platform::KeyHit(platform::kKeyEscape) != 0) break;
    if (platform::CloseRequested()) break;  // SIGTERM, SIGINT, the close box
  }
  platform::CloseSaverDisplay();
  platform::EndProcess(0);
}
