// The settings table, the reading of a setting's value, and what the trail and spacing
// settings mean in the animation's single-precision numbers.
#include "anim/settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Turns text into checked animation settings and back, driven by one constant table. An entry is
// found by name, ApplySetting parses and range-checks the text by the entry's kind, and only an
// accepted value goes through the entry's field into AnimationSettings. ReadSettingArgument chains
// these steps for a command line and uses SettingsSeen, which identifies a setting by its position
// in the table, to refuse repeats. Two numeric helpers derive the fade steps and the point spacing
// from trail and speed.
constexpr std::array<SettingInfo, 4> kSettings{{
    {"comets", SettingKind::Count, 1, 60, 6, "N", "number of comets", FieldOf<&AnimationSettings::comets>()},
    {"speed", SettingKind::Factor, 0.25, 4.0, 1, "F", "speed of the comets, times the usual",
     FieldOf<&AnimationSettings::speed>()},
    {"trail", SettingKind::Count, 2, 255, 51, "N", "trail length: draws of each trail point",
     FieldOf<&AnimationSettings::trail>()},
    {"fps", SettingKind::Flag, 0, 1, 0, "", "show the frame rate in the top left corner",
     FieldOf<&AnimationSettings::fps>()},
}};

constexpr float kSpacing = 7.0f;        // pixels between trail points at speed 1
constexpr double kSizeLoss = 0.5;       // sprite scale a point loses over its draws
constexpr std::size_t kMaxFractionDigits = 15;  // more say nothing a float can hold

// DIGITS, DIGITS.DIGITS or .DIGITS; no sign, no exponent, no spaces. The value is the
// decimal's nearest double, whatever the process's locale.
std::optional<double> ParseDecimal(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // A dot needs a digit after it, so "5." and "." are refused, while ".5" passes with a whole part
  // of 0.
  if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
  if (whole.empty() && fraction.empty()) return std::nullopt;
  const auto wholeValue = whole.empty() ? std::optional<std::int64_t>(0) : ReadWholeNumber(whole);
  const auto digits = fraction.empty() ? std::optional<std::int64_t>(0) : ReadWholeNumber(fraction, kMaxFractionDigits);
  if (!wholeValue || !digits) return std::nullopt;
  // The scale follows the number of digits, leading zeros included: "1.05" gives 1 + 5 / 100.
  const double scale = std::pow(10.0, static_cast<double>(fraction.size()));
  return static_cast<double>(*wholeValue) + static_cast<double>(*digits) / scale;
}

// %g keeps six significant digits and drops trailing zeros, so 4.0 prints as "4" and 0.25 as
// "0.25".
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string RangeText(const SettingInfo& setting) {
  const char* what = setting.kind == SettingKind::Count ? "a whole number" : "a number";
  return std::string(what) + " from " + NumberText(setting.low) + " to " + NumberText(setting.high);
}

std::string Refusal(const SettingInfo& setting, std::string_view prefix, std::string_view value, std::string range) {
  std::string line(prefix);
  line.append(setting.name).append(": '").append(value).append("' is not ").append(range);
  return line;
}

}  // namespace

std::span<const SettingInfo> SettingsTable() { return kSettings; }

std::optional<std::int64_t> ReadWholeNumber(std::string_view text, std::size_t maxDigits) {
  // Leading zeros count towards the limit. Checking the length before the loop keeps `value` from
  // overflowing for limits up to 18.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

const SettingInfo* FindSetting(std::string_view name) {
  for (const SettingInfo& setting : kSettings) {
    if (setting.name == name) return &setting;
  }
  return nullptr;
}

// Each check returns before the write, so a refused value leaves `settings` as it was.
std::string ApplySetting(AnimationSettings& settings, const SettingInfo& setting, std::string_view value,
                         std::string_view prefix) {
  if (setting.kind == SettingKind::Flag) {
    if (value != "" && value != "0" && value != "1") return Refusal(setting, prefix, value, "0 or 1");
    setting.field.write(settings, value != "0" ? 1.0 : 0.0);
    return {};
  }
  if (setting.kind == SettingKind::Count) {
    const auto number = ReadWholeNumber(value);
    if (!number || *number < setting.low || *number > setting.high) {
      return Refusal(setting, prefix, value, RangeText(setting));
    }
    setting.field.write(settings, static_cast<double>(*number));
    return {};
  }
  const auto number = ParseDecimal(value);
  if (!number || *number < setting.low || *number > setting.high) {
    return Refusal(setting, prefix, value, RangeText(setting));
  }
  setting.field.write(settings, *number);
  return {};
}

std::string SettingValueText(const AnimationSettings& settings, const SettingInfo& setting) {
  const double value = setting.field.read(settings);
  switch (setting.kind) {
    case SettingKind::Count:
      return std::to_string(static_cast<std::int64_t>(value));
    case SettingKind::Factor:
      // A float widened to double shows its rounding, 1.1f being about 1.10000002; six digits
      // print it as "1.1" again.
      return NumberText(value);
    case SettingKind::Flag:
      break;
  }
  return value != 0.0 ? "1" : "0";
}

std::string SettingsUsage() {
  constexpr std::size_t kHelpColumn = 20;  // where the help starts, as in the rest of the usage
  std::string text;
  for (const SettingInfo& setting : kSettings) {
    std::string line = "  --";
    line.append(setting.name);
    if (!setting.metavar.empty()) line.append(" ").append(setting.metavar);
    // "  --comets N" has 12 characters and is padded to 20; a longer option still gets one space
    // before its help.
    line.resize(std::max(kHelpColumn, line.size() + 1), ' ');
    line.append(setting.help);
    if (setting.kind != SettingKind::Flag) {
      line.append(" (").append(NumberText(setting.low)).append("-").append(NumberText(setting.high));
      line.append(", default ").append(NumberText(setting.defaultValue)).append(")");
    }
    text.append(line).append("\n");
  }
  return text;
}

bool SettingsSeen::Mark(const SettingInfo& setting) {
  // The position comes from the address, so `setting` must be an element of kSettings, as
  // FindSetting returns, and not a copy. "trail" has index 2 and so bit value 4; the 32-bit mask
  // has room for 32 entries.
  const auto index = static_cast<std::uint32_t>(&setting - kSettings.data());
  const std::uint32_t bit = 1u << index;
  const bool before = (seen_ & bit) != 0;
  seen_ |= bit;
  return !before;
}

// `draws` must be at least 2, the table's lower bound for trail, since 1 would divide by zero. 51
// draws have 50 fades, giving 1 / 50 = 0.02 and 0.5 / 50 = 0.01.
TrailSteps StepsForTrail(std::int32_t draws) {
  const std::int32_t fades = draws - 1;  // the steps between the first draw and the last
  TrailSteps steps{static_cast<float>(1.0 / fades), static_cast<float>(kSizeLoss / fades)};
  // The alpha after `fades` steps, as a point computes it: rounded at every step. Where
  // rounding takes it below 0 the point would be gone a draw early; a step one unit
  // smaller in the last place keeps it at or just above 0.
  const auto alphaAfterFades = [&] {
    float alpha = 1.0f;
    for (std::int32_t i = 0; i < fades; ++i) alpha = alpha - steps.alpha;
    return alpha;
  };
  while (!(alphaAfterFades() >= 0.0f)) steps.alpha = std::nextafter(steps.alpha, 0.0f);
  return steps;
}

float MinSpacingSquared(float speed) {
  const float spacing = kSpacing * speed;
  return spacing * spacing;
}

SettingArgument ReadSettingArgument(int argc, const char* const* argv, int& index, AnimationSettings& settings,
                                    SettingsSeen& seen, bool singleDash) {
  const std::string_view arg = argv[index];
  std::string_view name;
  // The double dash is tested first, because "--comets" also starts with a single dash and would
  // leave "-comets" as the name.
  if (arg.starts_with("--")) {
    name = arg.substr(2);
  } else if (singleDash && arg.starts_with("-")) {
    name = arg.substr(1);
  } else {
    return {};
  }
  std::optional<std::string_view> inlineValue;
  if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
    inlineValue = name.substr(equals + 1);
    name = name.substr(0, equals);
  }
  const SettingInfo* setting = FindSetting(name);
  // `index` and `seen` are still untouched here, so the caller can read the argument itself.
  if (setting == nullptr) return {};
  SettingArgument result{true, {}};
  const std::string option = "--" + std::string(name);
  // The setting is marked before its value is read, so a second mention is refused even if the
  // first had a bad value; `index` then stays on the option.
  if (!seen.Mark(*setting)) {
    result.error = option + ": given more than once";
  } else if (setting->kind == SettingKind::Flag) {
    if (inlineValue) result.error = option + ": takes no value";
    if (!inlineValue) ApplySetting(settings, *setting, "");
  } else if (!inlineValue && index + 1 >= argc) {
    result.error = option + ": missing value, " + RangeText(*setting);
  } else {
    // `index` moves only when the value is a separate argument, and that argument is taken even if
    // it starts with a dash: "--comets --fps" is refused as a bad number.
    result.error = ApplySetting(settings, *setting, inlineValue ? *inlineValue : std::string_view(argv[++index]));
  }
  return result;
}
