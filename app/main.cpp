// Lumora's entry point: the start-up sequence, then the frame loop until Escape or a
// close request. The program reads no command line.
#include <cstdio>
#include <string>

#include "anim/frame.h"
#include "anim/scene.h"
#include "platform/core/clock.h"
#include "platform/display/display.h"
#include "platform/core/keyboard.h"
#include "platform/display/process.h"
#include "platform/core/timer.h"
#include "platform/display/platform.h"

namespace {

// The desktop entry's id: the installed org.lumora.Lumora.desktop names the window by it.
constexpr const char* kAppId = "org.lumora.Lumora";

// Without a window or a timer the loop cannot run: say why in one line and stop.
[[noreturn]] void Fail(const char* what, const std::string& why) {
  std::fprintf(stderr, "lumora: %s: %s\n", what, why.c_str());
  platform::EndProcess(1);
}

}  // namespace

int main() {
  std::string why;

  // Start-up.
  platform::SetAppId(kAppId);
  if (!platform::StartPlatform(why)) Fail("cannot open the display", why);
  platform::SetAppTitle("Lumora");
  if (!platform::OpenDisplay(kSceneWidth, kSceneHeight, why)) Fail("cannot create the window", why);
  Animation animation;
  StartAnimation(animation, platform::MillisecondClock());
  platform::Timer* frameTimer = platform::CreateTimer(kFramePeriod, why);
  if (frameTimer == nullptr) Fail("cannot start the frame timer", why);

  // The frame loop; the first frame starts at once.
  for (;;) {
    const FrameCounts counts = RunFrameBody(animation);  // clear, update phase (while moving), draw phase
    platform::PresentFrame();                            // present, never waiting for the display
    // The next tick, and the window's events that came meanwhile. Paused with nothing
    // left on screen, every frame is this one until a key or the window asks for more.
    const bool stillUntilInput = !animation.moving && counts.drawn == 0;
    const auto ticks = stillUntilInput ? platform::WaitTimerAfterInput(*frameTimer, why)
                                       : platform::WaitTimer(*frameTimer, why);
    if (!ticks) Fail("cannot wait for the frame timer", why);
    if (platform::KeyHit(platform::kKeySpace) != 0) animation.moving = !animation.moving;
    if (platform::KeyHit(platform::kKeyEscape) != 0) break;
    if (platform::CloseRequested()) break;  // asked only when Escape gave nothing
  }
  platform::EndProcess(0);
}
