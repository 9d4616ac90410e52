// Lumora's entry point: the start-up sequence, then the frame loop until Escape or a
// close request. The program reads no command line.
#include <chrono>
#include <string>

#include "anim/frame.h"
#include "gfx/graphics.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/fatal_error.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace {

constexpr int kDisplayWidth = 800;  // client area, pixels
constexpr int kDisplayHeight = 600;
// frameTimer's period: 1000 ms / 60 truncated to whole milliseconds, 62.5 frames a second.
constexpr std::chrono::milliseconds kFramePeriod{16};
// The desktop entry's id: the installed org.lumora.Lumora.desktop names the window by it.
constexpr const char* kAppId = "org.lumora.Lumora";

// Without a window or a timer the loop cannot run: say why (in one line, and on Windows
// in a message box) and stop.
[[noreturn]] void Fail(const char* what, const std::string& why) {
  platform::ShowFatalError("lumora", "Lumora", std::string(what) + ": " + why);
  platform::EndProcess(1);
}

}  // namespace

int main() {
  std::string why;

  // Start-up.
  platform::SetAppId(kAppId);
  if (!platform::StartPlatform(why)) Fail("cannot open the display", why);
  platform::SetAppTitle("Lumora");
  if (!platform::OpenDisplay(kDisplayWidth, kDisplayHeight, why)) Fail("cannot create the window", why);
  Animation animation;
  StartAnimation(animation, platform::MillisecondClock());
  platform::Timer* frameTimer = platform::CreateTimer(kFramePeriod, why);
  if (frameTimer == nullptr) Fail("cannot start the frame timer", why);

  // The frame loop; the first frame starts at once.
  for (;;) {
    const FrameCounts counts = RunFrameBody(animation);  // clear, update phase (while moving), draw phase
    gfx::PresentFrame();                                 // present, never waiting for the display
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
