// Parsing of lumora's command line.
#include "app/app_options.h"

#include <array>
#include <string_view>

#include "anim/command_line.h"
#include "platform/core/processors.h"

namespace {

// lumora-saver's own options, which typed at lumora would otherwise mean nothing.
constexpr std::array<std::string_view, 4> kSaverOptions{"root", "window-id", "window", "fullscreen"};

}  // namespace

// Builds one list of rules and reads the command line once against it. `options` refers into
// `parsed`, so the fields handed to the rules are the ones the caller gets back, beside the error
// line.
ParsedAppOptions ParseAppOptions(int argc, const char* const* argv) {
  ParsedAppOptions parsed;
  AppOptions& options = parsed.options;
  std::vector<OptionRule> rules;
  AddSettingRules(rules, options.settings);
  AddWholeNumberRule(rules, "threads", 1, platform::kMostDrawingThreads, options.threads);
  AddHelpAndVersion(rules, options.help, options.version);
  // Gives each saver option a message that names the program to run, such as "--root is an option
  // of the screensaver: run lumora-saver --root".
  for (const std::string_view saverOption : kSaverOptions) {
    const std::string name(saverOption);
    OptionRule rule;
    rule.name = name;
    rule.value = "value";
    rule.valueOptional = true;
    // The lambda copies `name`, since the rule outlives this turn of the loop and a reference
    // would dangle. The value given is ignored.
    rule.take = [name](std::string_view) {
      return "--" + name + " is an option of the screensaver: run lumora-saver --" + name;
    };
    rules.push_back(std::move(rule));
  }
  parsed.error = ReadCommandLine(argc, argv, rules);
  return parsed;
}

// The system is a parameter rather than a compile-time branch, so either text can be produced on
// either system.
std::string AppUsage(UsageSystem system) {
  const bool windows = system == UsageSystem::Windows;
  const char* environment = windows ? R"(Environment:
  SDL_RENDER_DRIVER the drawing: "software" for Lumora's own CPU drawing,
                    or one of SDL's renderers (direct3d, opengl, ...);
                    by default graphics hardware draws, else the CPU

Other programs: lumora.scr (the screensaver, on every monitor), lumora-render
(frames as PNG, video or traces, no window).
)"
                                    : R"(Environment:
  SDL_VIDEODRIVER   the window system SDL uses (x11, wayland, ...)
  SDL_RENDER_DRIVER the drawing: "software" for Lumora's own CPU drawing,
                    or one of SDL's renderers (opengl, opengles2, ...);
                    by default graphics hardware draws, else the CPU

Other programs: lumora-saver (the screensaver, or full screen: --root,
--fullscreen), lumora-render (frames as PNG, video or traces, no window).
)";
  // The settings' lines are built from the settings table, so a new entry there appears here by
  // itself. SettingsUsage() returns a std::string, which lets the literals around it be joined
  // with +.
  return R"(Usage: lumora [OPTION]...
Glowing comets (six unless --comets says otherwise) travel on black in an
800 x 600 window, each leaving a fading trail of additive glow.

)" + SettingsUsage() + platform::DrawingThreadsUsage() +
         R"(  -h, --help        this text
  --version         the version

Options may be shortened while no other begins the same way (--com 12), and
take their value as "--comets 12" or "--comets=12"; "--" ends the options.

Keys: Space stops and restarts the comets; Escape or closing the window ends it.

)" + environment +
         R"(Exit status: 0 ended, 1 no display or window (or this text not written),
2 bad command line.
)";
}
