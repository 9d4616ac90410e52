// lumora.scr's entry point: Windows starts a screensaver with /s to run it over every
// monitor, /p HWND to preview it inside the settings' little window, and /c or nothing
// for its settings; a bad command line shows one message box and ends with status 2.
#include <memory>
#include <string>

#include "anim/scene.h"
#include "platform/core/fatal_error.h"
#include "platform/core/process_start.h"
#include "platform/display/process.h"
#include "saver/run_saver.h"
#include "saver/scr_command.h"
#include "saver/settings_dialog.h"
#include "saver/settings_registry.h"

namespace {

constexpr const char* kProgram = "lumora.scr";
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

[[noreturn]] void Fail(const char* what, const std::string& why) {
  platform::ShowFatalError(kProgram, "Lumora", std::string(what) + ": " + why);
  platform::EndProcess(kExitFailed);
}

platform::SaverWindowRequest WindowRequest(const ScrCommand& command, const ScrValues& settings) {
  platform::SaverWindowRequest request;
  request.width = kSceneWidth;
  request.height = kSceneHeight;
  if (command.mode == ScrMode::Preview) {
    request.kind = platform::SaverWindowKind::Foreign;
    request.windowId = command.window;
  } else {
    request.kind = platform::SaverWindowKind::FullScreen;
  }
  request.drawWithProcessor = settings.at(kDrawWithProcessor) != 0;
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  platform::FillMissingStandardStreams();
  const ParsedScrCommand parsed = ParseScrCommand(argc, argv);
  if (!parsed.error.empty()) {
    platform::ShowFatalError(kProgram, "Lumora", parsed.error);
    return kExitUsage;
  }
  const std::unique_ptr<ScrSettingsStore> store = OpenRegistrySettings();
  if (parsed.command.mode == ScrMode::Settings) {
    ShowScrSettingsDialog(parsed.command.window, *store);
    return 0;
  }
  const ScrValues settings = LoadScrSettings(*store);
  SaverRun run;
  run.window = WindowRequest(parsed.command, settings);
  run.settings = ScrAnimationSettings(settings);
  run.program = kProgram;
  run.fail = Fail;
  RunSaver(run);
}
