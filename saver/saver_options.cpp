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

// The settings dialog's speed: whole hundredths, which read the same in every locale (a
// dialog that reads "0.25" by a comma-decimal locale's rules cannot set it).
constexpr std::string_view kSpeedPercent = "speed-percent";
constexpr int kPercent = 100;

const SettingInfo& SpeedSetting() { return *FindSetting("speed"); }

// "150" as the speed setting's own text, "1.5", then read as --speed reads it.
std::string ApplySpeedPercent(std::string_view value, AnimationSettings& settings, SettingsSeen& seen) {
  const SettingInfo& speed = SpeedSetting();
  const std::string option = "--" + std::string(kSpeedPercent);
  const auto low = static_cast<long>(speed.low * kPercent), high = static_cast<long>(speed.high * kPercent);
  long percent = 0;
  bool whole = !value.empty() && value.size() <= 3;
  for (const char c : value) {
    whole = whole && c >= '0' && c <= '9';
    if (whole) percent = percent * 10 + (c - '0');
  }
  if (!whole || percent < low || percent > high) {
    return option + ": " + Quoted(value) + " is not a whole number from " + std::to_string(low) + " to " +
           std::to_string(high);
  }
  if (!seen.Mark(speed)) return option + ": the speed is given more than once";
  const std::string decimal = std::to_string(percent / kPercent) + "." + std::to_string(percent % kPercent / 10) +
                              std::to_string(percent % 10);
  return ApplySetting(settings, speed, decimal);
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
    if (name == kSpeedPercent) {
      if (!inlineValue && i + 1 >= argc) {
        parsed.error = std::string(arg) + ": missing percentage";
        return parsed;
      }
      parsed.error = ApplySpeedPercent(inlineValue ? *inlineValue : std::string_view(argv[++i]), options.settings, seen);
      if (!parsed.error.empty()) return parsed;
      continue;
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

// The usage line of --speed-percent, in the settings' own form.
std::string SpeedPercentUsage() {
  const SettingInfo& speed = SpeedSetting();
  std::string line = "  --" + std::string(kSpeedPercent) + " P";
  line.resize(20, ' ');
  return line + "the speed in hundredths, as the dialog sets it (" +
         std::to_string(static_cast<int>(speed.low * kPercent)) + "-" +
         std::to_string(static_cast<int>(speed.high * kPercent)) + ", default " +
         std::to_string(static_cast<int>(speed.defaultValue * kPercent)) + ")\n";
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
)") + SettingsUsage() + SpeedPercentUsage() + platform::DrawingThreadsUsage() + R"(
Every option may be written with one dash or two (-root, --root). In its own
window Space stops and restarts the comets, Escape or closing the window ends it.
It ends with status 0 on SIGTERM or SIGINT, and when the window it draws into is
destroyed. Exit status: 0 ended, 1 no display or window, 2 bad command line.
)";
}
