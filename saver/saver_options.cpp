// Parsing of lumora-saver's command line.
#include "saver/saver_options.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "anim/command_line.h"

#include "platform/core/processors.h"

namespace {

// Turns the command line into SaverOptions or a one-line error. ParseSaverOptions gathers a list
// of rules, each with a take callback that writes into the options or returns a complaint, and
// ReadCommandLine runs them against argv. The window rules share one WindowChoice and the two
// speed rules share one flag, so a clash shows when the second option is taken. Those callbacks
// refer to locals of ParseSaverOptions, so reading must end before it returns. The speed's range
// in the usage text comes from the same setting the parser checks against.
constexpr std::uint64_t kMaxWindowId = 0xffffffffu;  // X resource ids are 32-bit values

// Reads digits alone, with no sign, space or prefix: "1a" in base 16 gives 1 * 16 + 10 = 26, and
// in base 10 is refused at the 'a'. Empty text is refused, which also covers a bare "0x".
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
    // Checked after each digit, so value is at most 32 bits wide before the next multiplication
    // and the 64-bit sum cannot wrap, however long the text is.
    if (value > kMaxWindowId) return std::nullopt;
  }
  return value;
}

// The window options: one of them at most, each once, except that the settings
// dialog's preview passes --root as well as the window to draw in, which then wins.
class WindowChoice {
 public:
  explicit WindowChoice(SaverOptions& options) : options_(options) {}

  // The rules capture this object, so it must stay in place until the command line has been read.
  // The second argument names the value an option needs; empty means it takes none.
  void AddRules(std::vector<OptionRule>& rules) {
    rules.push_back(Rule("root", "", SaverTarget::Root));
    rules.push_back(Rule("window-id", "window id", SaverTarget::WindowId));
    rules.push_back(Rule("window", "", SaverTarget::OwnWindow));
    rules.push_back(Rule("fullscreen", "", SaverTarget::FullScreen));
  }

 private:
  OptionRule Rule(const char* name, const char* value, SaverTarget target) {
    OptionRule rule;
    rule.name = name;
    rule.value = value;
    // A repeat of the same option is refused by the reader, so Take deals with clashes between
    // different options.
    rule.once = true;
    rule.take = [this, name, target](std::string_view text) { return Take(name, target, text); };
    return rule;
  }

  // Returns an empty string on success. A refused id returns before target or chosen_ changes, so
  // the earlier choice stands.
  std::string Take(std::string_view name, SaverTarget target, std::string_view value) {
    const std::string option = "--" + std::string(name);
    if (chosen_ && !RootWithWindowId(*chosen_, target)) {
      return option + ": not together with --" + chosenName_ + " (one window at a time)";
    }
    if (target == SaverTarget::WindowId) {
      const auto id = ParseWindowId(std::string(value));
      if (!id) return option + ": " + QuotedValue(value) + " is not a window id (0x hex or decimal, nonzero)";
      options_.windowId = *id;
    }
    // The first option is recorded, and a window id replaces an earlier --root. For --window-id 5
    // --root the second call skips this block, so target stays WindowId; in the reverse order the
    // id takes over here. Either order ends the same.
    if (!chosen_ || target == SaverTarget::WindowId) {
      chosen_ = target;
      chosenName_ = name;
    }
    options_.target = *chosen_;
    return {};
  }

  static bool RootWithWindowId(SaverTarget a, SaverTarget b) {
    return (a == SaverTarget::Root && b == SaverTarget::WindowId) || (a == SaverTarget::WindowId && b == SaverTarget::Root);
  }

  SaverOptions& options_;
  std::optional<SaverTarget> chosen_;
  std::string chosenName_;
};

// The settings dialog's speed: whole hundredths, which read the same in every locale (a
// dialog that reads "0.25" by a comma-decimal locale's rules cannot set it).
constexpr std::string_view kSpeedPercent = "speed-percent";
constexpr int kPercent = 100;

const SettingInfo& SpeedSetting() { return *FindSetting("speed"); }

// "150" as the speed setting's own text, "1.5", then read as --speed reads it.
std::string ApplySpeedPercent(std::string_view value, AnimationSettings& settings) {
  const SettingInfo& speed = SpeedSetting();
  const std::string option = "--" + std::string(kSpeedPercent);
  // The limits are scaled to hundredths so that the comparison and the error message use the units
  // the user typed.
  const auto low = static_cast<long>(speed.low * kPercent), high = static_cast<long>(speed.high * kPercent);
  long percent = 0;
  // Three digits at most keep percent within 999, so the sum below cannot overflow on long input.
  bool whole = !value.empty() && value.size() <= 3;
  for (const char c : value) {
    whole = whole && c >= '0' && c <= '9';
    if (whole) percent = percent * 10 + (c - '0');
  }
  if (!whole || percent < low || percent > high) {
    return option + ": " + QuotedValue(value) + " is not a whole number from " + std::to_string(low) + " to " +
           std::to_string(high);
  }
  // The tenths and hundredths are written separately to keep a zero between them: 150 gives "1.50"
  // and 105 gives "1.05", where joining 1 and 5 directly would give "1.5".
  const std::string decimal = std::to_string(percent / kPercent) + "." + std::to_string(percent % kPercent / 10) +
                              std::to_string(percent % 10);
  return ApplySetting(settings, speed, decimal);
}

// --speed-percent P beside --speed: one speed, given once by either.
void AddSpeedPercentRule(std::vector<OptionRule>& rules, AnimationSettings& settings) {
  // Shared ownership, because both callbacks outlive this function and must see the same flag.
  auto given = std::make_shared<bool>(false);
  for (OptionRule& rule : rules) {
    if (rule.name != SpeedSetting().name) continue;
    // The old callback is copied into the new one before it is replaced, so --speed keeps its own
    // checks and gains the shared flag.
    rule.take = [given, take = rule.take](std::string_view value) {
      if (*given) return std::string("--speed: given more than once");
      *given = true;
      return take(value);
    };
  }
  OptionRule rule;
  rule.name = kSpeedPercent;
  rule.value = "percentage";
  rule.take = [given, &settings](std::string_view value) {
    if (*given) return std::string("--speed-percent: the speed is given more than once");
    *given = true;
    return ApplySpeedPercent(value, settings);
  };
  rules.push_back(std::move(rule));
}

std::string SpeedPercentUsage() {
  const SettingInfo& speed = SpeedSetting();
  std::string line = "  --" + std::string(kSpeedPercent) + " P";
  // Pads to column 20, where the descriptions in SaverUsage start.
  line.resize(20, ' ');
  // One format, as the settings' lines: pieces would read as misspellings to lintian.
  char range[96];
  std::snprintf(range, sizeof range, "the speed in hundredths, as the dialog sets it (%d-%d, default %d)\n",
                static_cast<int>(speed.low * kPercent), static_cast<int>(speed.high * kPercent),
                static_cast<int>(speed.defaultValue * kPercent));
  return line + range;
}

}  // namespace

std::optional<std::uint64_t> ParseWindowId(const std::string& text) {
  const std::string_view view = text;
  const bool hex = view.starts_with("0x") || view.starts_with("0X");
  const auto value = hex ? ParseDigits(view.substr(2), 16) : ParseDigits(view, 10);
  // Zero is refused here, since ParseDigits accepts it as a number.
  if (!value || *value == 0) return std::nullopt;
  return value;
}

ParsedSaverOptions ParseSaverOptions(int argc, const char* const* argv) {
  ParsedSaverOptions parsed;
  // The rules write straight into the result, so options taken before an error remain set; callers
  // must look at error first.
  SaverOptions& options = parsed.options;
  std::vector<OptionRule> rules;
  WindowChoice window(options);
  window.AddRules(rules);
  AddSettingRules(rules, options.settings);
  // Must follow AddSettingRules: it searches the list for the speed rule to wrap, and would find
  // none before that.
  AddSpeedPercentRule(rules, options.settings);
  AddWholeNumberRule(rules, "threads", 1, platform::kMostDrawingThreads, options.threads);
  AddHelpAndVersion(rules, options.help, options.version);
  parsed.error = ReadCommandLine(argc, argv, rules, DashForms::SingleToo);
  return parsed;
}

std::string SaverUsage() {
  return std::string(R"(Usage: lumora-saver [OPTION]...
Six glowing comets on black, as a screensaver or full screen, at any size: the
800 x 600 scene drawn at the largest scale that fits, centred, black outside.

  --root            draw into the window named by XSCREENSAVER_WINDOW (how the
                    screensaver daemon runs it), or into the root window
  --window-id ID    draw into window ID (0x hex or decimal); wins over --root,
                    the one window option that may go with another
  --window          a resizable window of its own, titled Lumora (the default)
  --fullscreen      its own window covering the screen
  -h, --help        this text
  --version         the version
)") + SettingsUsage() + SpeedPercentUsage() + platform::DrawingThreadsUsage() + R"(
Every option may be written with one dash or two (-root, --root), and shortened
while no other begins the same way (--full); "--" ends the options. In its own
window Space stops and restarts the comets, Escape or closing the window ends it.
It ends with status 0 on SIGTERM or SIGINT, and when the window it draws into is
destroyed. Exit status: 0 ended, 1 no display or window (or this text not
written), 2 bad command line.
)";
}
