// lumora-saver's entry point: the animation in a screensaver's window, a foreign window
// or one of its own, at the window's own pixel size, until it is told to stop.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "anim/command_line.h"
#include "anim/scene.h"
#include "platform/core/console.h"
#include "platform/core/process_start.h"
#include "platform/display/process.h"
#include "platform/display/saver_window.h"
#include "saver/run_saver.h"
#include "saver/saver_options.h"
#include "lumora_version.h"

namespace {

constexpr const char* kProgram = "lumora-saver";
constexpr int kExitNoDisplay = 1;  // also: --help or --version could not be written
constexpr int kExitUsage = 2;

[[noreturn]] void Fail(const char* what, const std::string& why) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, what, why.c_str());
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
        if (!id) Fail("XSCREENSAVER_WINDOW", QuotedValue(named) + " is not a window id");
        request.windowId = *id;
      }
      break;  // no variable: 0, the root window
    }
  }
  return request;
}

}  // namespace

int main(int argc, char** argv) try {
  platform::FillMissingStandardStreams();
  const ParsedSaverOptions parsed = ParseSaverOptions(argc, argv);
  if (!parsed.error.empty()) {
    platform::WriteStandardError(UsageErrorText(kProgram, parsed.error));
    return kExitUsage;
  }
  const SaverOptions& options = parsed.options;
  if (options.help || options.version) {
    const std::string text = options.help ? SaverUsage() : lumora::VersionText(kProgram);
    return platform::PrintText(kProgram, text) ? 0 : kExitNoDisplay;
  }

  SaverRun run;
  run.window = WindowRequest(options);
  run.settings = options.settings;
  run.threads = options.threads;
  run.program = kProgram;
  run.fail = Fail;
  RunSaver(run);
} catch (const std::bad_alloc&) {
  Fail("cannot go on", "out of memory");
}
