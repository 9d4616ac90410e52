// Lumora's entry point: the command line, the start-up sequence, then the frame loop
// until Escape or a close request.
#include <cstdio>
#include <memory>
#include <string>

#include "app/app_options.h"
#include "lumora_version.h"

#include "anim/frame.h"
#include "anim/frame_loop.h"
#include "anim/scene.h"
#include "gfx/backends/cpu.h"
#include "platform/core/clock.h"
#include "platform/core/fatal_error.h"
#include "platform/core/keyboard.h"
#include "platform/core/processors.h"
#include "platform/core/timer.h"
#include "platform/display/display_sdl.h"
#include "platform/display/platform_sdl.h"
#include "platform/display/process.h"

namespace {

// The desktop entry's id: the installed org.lumora.Lumora.desktop names the window by it.
constexpr const char* kAppId = "org.lumora.Lumora";

// Without a window or a timer the loop cannot run: say why (in one line, and on Windows
// in a message box) and stop.
[[noreturn]] void Fail(const char* what, const std::string& why) {
  platform::ShowFatalError("lumora", "Lumora", std::string(what) + ": " + why);
  platform::EndProcess(1);
}

// The program's side of the frame loop: its display, its frame timer and its keyboard.
class WindowHost final : public WaitingHost {
 public:
  WindowHost(platform::Display& display, platform::Timer& frameTimer) : display_(display), frameTimer_(frameTimer) {}

  void BeginFrame() override { display_.BeginFrame(); }
  void EndFrame() override { display_.EndFrame(); }
  bool Wait(bool untilInput, std::string& why) override {
    return (untilInput ? platform::WaitTimerAfterInput(frameTimer_, why) : platform::WaitTimer(frameTimer_, why))
        .has_value();
  }
  std::int32_t KeyHits(LoopKey key) override {
    return platform::TakeKeyHits(key == LoopKey::Space ? platform::kKeySpace : platform::kKeyEscape);
  }
  bool CloseRequested() override { return platform::CloseRequested(); }
  std::uint32_t MillisecondsNow() override { return platform::MillisecondClock(); }

 private:
  platform::Display& display_;
  platform::Timer& frameTimer_;
};

constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
  const ParsedAppOptions parsed = ParseAppOptions(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "lumora: %s\n%s", parsed.error.c_str(), AppUsage().c_str());
    return kExitUsage;
  }
  if (parsed.options.help) {
    std::fputs(AppUsage().c_str(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::fputs(lumora::VersionText("lumora").c_str(), stdout);
    return 0;
  }
  std::string why;

  // Start-up.
  gfx::SetCpuDrawingThreads(platform::DrawingThreadsOrAll(parsed.options.threads));
  platform::SetAppId(kAppId);
  if (!platform::StartPlatform(why)) Fail("cannot open the display", why);
  platform::SetAppTitle("Lumora");
  std::unique_ptr<platform::Display> display = platform::OpenDisplay(kSceneWidth, kSceneHeight, why);
  if (display == nullptr) Fail("cannot create the window", why);
  Animation animation;
  StartAnimation(animation, platform::MillisecondClock(), parsed.options.settings);
  platform::Timer* frameTimer = platform::CreateTimer(kFramePeriod, why);
  if (frameTimer == nullptr) {
    display.reset();
    Fail("cannot start the frame timer", why);
  }

  // The frame loop; the first frame starts at once.
  WindowHost host(*display, *frameTimer);
  const LoopEnd end = RunFrameLoop(animation, host, why);
  display.reset();
  if (end == LoopEnd::WaitFailed) Fail("cannot wait for the frame timer", why);
  platform::EndProcess(0);
}
