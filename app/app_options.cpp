// Parsing of lumora's command line.
#include "app/app_options.h"

#include <array>
#include <string_view>

#include "platform/core/processors.h"

namespace {

// lumora-saver's own options, which typed at lumora would otherwise mean nothing.
constexpr std::array<std::string_view, 4> kSaverOptions{"root", "window-id", "window", "fullscreen"};

bool IsSaverOption(std::string_view arg) {
  std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
  name = name.substr(0, name.find('='));
  for (const std::string_view option : kSaverOptions) {
    if (name == option) return true;
  }
  return false;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text).append(1, '\'');
  return quoted;
}

// One line for an argument that is neither a setting nor --help or --version.
std::string Refusal(std::string_view arg) {
  if (!arg.starts_with("-") || arg == "-") return "unexpected argument " + Quoted(arg);
  if (IsSaverOption(arg)) {
    return Quoted(arg) + " is an option of the screensaver: run lumora-saver " + std::string(arg);
  }
  return "unknown option " + Quoted(arg);
}

}  // namespace

ParsedAppOptions ParseAppOptions(int argc, const char* const* argv) {
  ParsedAppOptions parsed;
  AppOptions& options = parsed.options;
  SettingsSeen seen;
  for (int i = 1; i < argc; ++i) {
    const SettingArgument setting = ReadSettingArgument(argc, argv, i, options.settings, seen, false);
    if (!setting.error.empty()) {
      parsed.error = setting.error;
      return parsed;
    }
    if (setting.isSetting) continue;
    const platform::ThreadsArgument threads = platform::ReadThreadsArgument(argc, argv, i, options.threads, false);
    if (!threads.error.empty()) {
      parsed.error = threads.error;
      return parsed;
    }
    if (threads.isThreads) continue;
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      parsed.error = Refusal(arg);
      return parsed;
    }
  }
  return parsed;
}

std::string AppUsage() {
  return R"(Usage: lumora [OPTION]...
Glowing comets (six unless --comets says otherwise) travel on black in an
800 x 600 window, each leaving a fading trail of additive glow.

)" + SettingsUsage() + platform::DrawingThreadsUsage() +
         R"(  -h, --help        this text
  --version         the version

Keys: Space stops and restarts the comets; Escape or closing the window ends it.

Environment:
  SDL_VIDEODRIVER   the window system SDL uses (x11, wayland, ...)
  SDL_RENDER_DRIVER the drawing: "software" for Lumora's own CPU drawing,
                    or one of SDL's renderers (opengl, opengles2, ...);
                    by default graphics hardware draws, else the CPU

Other programs: lumora-saver (the screensaver, or full screen: --root,
--fullscreen), lumora-render (frames as PNG, video or traces, no window).
Exit status: 0 ended, 1 no display or window, 2 bad command line.
)";
}
