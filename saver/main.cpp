// lumora-saver's entry point: the animation in a screensaver's window, a foreign window
// or one of its own, at the window's own pixel size, until it is told to stop.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "anim/frame.h"
#include "anim/frame_loop.h"
#include "anim/scene.h"
#include "platform/core/clock.h"
#include "platform/core/keyboard.h"
#include "platform/core/timer.h"
#include "platform/display/display.h"
#include "platform/display/platform.h"
#include "platform/display/process.h"
#include "platform/display/saver_window.h"
#include "saver/frame_rate.h"
#include "saver/saver_options.h"
#include "lumora_version.h"

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

[[noreturn]] void Fail(const char* what, const std::string& why) {
  std::fprintf(stderr, "lumora-saver: %s: %s\n", what, why.c_str());
  platform::EndProcess(kExitNoDisplay);
}

// Where to draw, from the options and, for --root, XSCREENSAVER_WINDOW.
platform::SaverWindowRequest WindowRequest(const SaverOptions& options) {
  platform::SaverWindowRequest request;
  request.width = kSceneWidth;
  request.height = kSceneHeight;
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

// The screensaver's side of the frame loop: its window, which may go, its frame timer,
// its keyboard, and the frame rate it reports with --fps.
class SaverHost final : public WaitingHost {
 public:
  SaverHost(platform::Timer& frameTimer, bool reportRate) : frameTimer_(frameTimer), reportRate_(reportRate) {}

  void Present() override { platform::PresentFrame(); }
  bool Wait(bool untilInput, std::string& why) override {
    const auto ticks =
        untilInput ? platform::WaitTimerAfterInput(frameTimer_, why) : platform::WaitTimer(frameTimer_, why);
    if (ticks && reportRate_) ReportFrameRate();
    return ticks.has_value();
  }
  std::int32_t KeyHits(LoopKey key) override {
    return platform::KeyHit(key == LoopKey::Space ? platform::kKeySpace : platform::kKeyEscape);
  }
  bool CloseRequested() override { return platform::CloseRequested(); }  // SIGTERM, SIGINT, the close box
  bool WindowGone() override { return platform::SaverWindowGone(); }

 private:
  void ReportFrameRate() {
    if (const auto rate = meter_.Frame(platform::MillisecondClock())) {
      std::fprintf(stderr, "lumora-saver: %.1f frames per second\n", *rate);
    }
  }

  platform::Timer& frameTimer_;
  bool reportRate_;
  FrameRateMeter meter_;
};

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
  platform::SetAppTitle("Lumora");
  if (!platform::OpenSaverDisplay(WindowRequest(options), why)) {
    // Closed while we were setting up (a preview the user left at once): done, not failed.
    if (platform::SaverWindowGone()) EndAfterWindowGone();
    Fail("cannot draw into the window", why);
  }
  platform::Timer* frameTimer = platform::CreateTimer(kFramePeriod, why);
  if (frameTimer == nullptr) Fail("cannot start the frame timer", why);
  Animation animation;
  StartAnimation(animation, platform::MillisecondClock());

  SaverHost host(*frameTimer, options.fps);
  switch (RunFrameLoop(animation, host, why)) {
    case LoopEnd::WindowGone:
      EndAfterWindowGone();
    case LoopEnd::WaitFailed:
      Fail("cannot wait for the frame timer", why);
    case LoopEnd::Quit:
      break;
  }
  platform::EndProcess(0);
}
