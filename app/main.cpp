// Lumora's entry point: the command line, the start-up sequence, then the frame loop
// until Escape or a close request.
#include <memory>
#include <new>
#include <string>

#include "anim/command_line.h"
#include "app/app_options.h"
#include "lumora_version.h"

#include "anim/frame.h"
#include "anim/frame_loop.h"
#include "anim/scene.h"
#include "assets/window_icon.h"
#include "gfx/backends/cpu.h"
#include "host/window_host.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"
#include "platform/core/fatal_error.h"
#include "platform/core/process_start.h"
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

// The help tells of the system the program was built for.
#ifdef _WIN32
constexpr UsageSystem kUsageSystem = UsageSystem::Windows;
#else
constexpr UsageSystem kUsageSystem = UsageSystem::Posix;
#endif

constexpr int kExitUnwritten = 1;  // --help or --version could not be written
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) try {
  platform::FillMissingStandardStreams();
  platform::AttachToParentConsole();  // Windows: the command prompt's, if started from one
  const ParsedAppOptions parsed = ParseAppOptions(argc, argv);
  if (!parsed.error.empty()) {
    platform::ReportUsageError(UsageErrorText("lumora", parsed.error));
    return kExitUsage;
  }
  if (parsed.options.help || parsed.options.version) {
    const std::string text = parsed.options.help ? AppUsage(kUsageSystem) : lumora::VersionText("lumora");
    return platform::PrintText("lumora", text) ? 0 : kExitUnwritten;
  }
  std::string why;

  // Start-up.
  gfx::SetCpuDrawingThreads(platform::DrawingThreadsOrAll(parsed.options.threads));
  if (!platform::StartPlatform(kAppId, why)) Fail("cannot open the display", why);
  std::unique_ptr<platform::Display> display =
      platform::OpenDisplay("Lumora", LoadWindowIcon(), kSceneWidth, kSceneHeight, why);
  if (display == nullptr) Fail("cannot create the window", why);
  Animation animation;
  StartAnimation(animation, platform::MillisecondClock(), parsed.options.settings);
  platform::Timer* frameTimer = platform::CreateTimer(LoopStepPeriod(parsed.options.settings), why);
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
} catch (const std::bad_alloc&) {
  Fail("cannot go on", "out of memory");
}
