// Parsing of lumora-saver's command line.
#include "saver/saver_options.h"

#include <string_view>

#include "platform/core/processors.h"

namespace {

constexpr std::uint64_t kMaxWindowId = 0xffffffffu;  // X resource ids are 32-bit values

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

// The option's name without its one or two leading dashes; empty for a non-option.
std::string_view OptionName(std::string_view arg) {
  if (arg.starts_with("--")) return arg.substr(2);
  if (arg.starts_with("-")) return arg.substr(1);
  return {};
}

std::optional<std::uint64_t> ParseDigits(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * base + static_cast<std::uint64_t>(digit);
    if (value > kMaxWindowId) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::uint64_t> ParseWindowId(const std::string& text) {
  const std::string_view view = text;
  const bool hex = view.starts_with("0x") || view.starts_with("0X");
  const auto value = hex ? ParseDigits(view.substr(2), 16) : ParseDigits(view, 10);
  if (!value || *value == 0) return std::nullopt;
  return value;
}

ParsedSaverOptions ParseSaverOptions(int argc, const char* const* argv) {
  ParsedSaverOptions parsed;
  SaverOptions& options = parsed.options;
  bool haveWindowId = false;
  SettingsSeen seen;
  for (int i = 1; i < argc; ++i) {
    const SettingArgument setting = ReadSettingArgument(argc, argv, i, options.settings, seen, true);
    if (!setting.error.empty()) {
      parsed.error = setting.error;
      return parsed;
    }
    if (setting.isSetting) continue;
    const platform::ThreadsArgument threads = platform::ReadThreadsArgument(argc, argv, i, options.threads, true);
    if (!threads.error.empty()) {
      parsed.error = threads.error;
      return parsed;
    }
    if (threads.isThreads) continue;
    const std::string_view arg = argv[i];
    std::string_view name = OptionName(arg);
    std::optional<std::string_view> inlineValue;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      inlineValue = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name.empty()) {
      parsed.error = "unexpected argument " + Quoted(arg);
      return parsed;
    }
    if (name == "window-id") {
      if (!inlineValue && i + 1 >= argc) {
        parsed.error = std::string(arg) + ": missing window id";
        return parsed;
      }
      const std::string value(inlineValue ? *inlineValue : std::string_view(argv[++i]));
      const auto id = ParseWindowId(value);
      if (!id) {
        parsed.error = "--window-id: " + Quoted(value) + " is not a window id (0x hex or decimal, nonzero)";
        return parsed;
      }
      options.windowId = *id;
      haveWindowId = true;
      continue;
    }
    if (inlineValue) {
      parsed.error = Quoted(arg) + ": the option takes no value";
      return parsed;
    }
    if (name == "root") {
      options.target = SaverTarget::Root;
    } else if (name == "window") {
      options.target = SaverTarget::OwnWindow;
    } else if (name == "fullscreen") {
      options.target = SaverTarget::FullScreen;
    } else if (name == "help" || name == "h") {
      options.help = true;
    } else if (name == "version") {
      options.version = true;
    } else {
      parsed.error = "unknown option " + Quoted(arg);
      return parsed;
    }
  }
  // The settings dialog's preview passes --root as well as the window to draw in.
  if (haveWindowId) options.target = SaverTarget::WindowId;
  return parsed;
}

std::string SaverUsage() {
  return std::string(R"(Usage: lumora-saver [OPTION]...
Six glowing comets on black, as a screensaver or full screen, at any size: the
800 x 600 scene drawn at the largest scale that fits, centred, black outside.

  --root            draw into the window named by XSCREENSAVER_WINDOW (how the
                    screensaver daemon runs it), or into the root window
  --window-id ID    draw into window ID (0x hex or decimal); wins over --root
  --window          a resizable window of its own, titled Lumora (the default)
  --fullscreen      its own window covering the screen
  --help            this text
  --version         the version
)") + SettingsUsage() + platform::DrawingThreadsUsage() + R"(
Every option may be written with one dash or two (-root, --root). In its own
window Space stops and restarts the comets, Escape or closing the window ends it.
It ends with status 0 on SIGTERM or SIGINT, and when the window it draws into is
destroyed. Exit status: 0 ended, 1 no display or window, 2 bad command line.
)";
}
