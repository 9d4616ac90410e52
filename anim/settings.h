// The animation's settings: how many comets, how fast, how long their trails, and the
// frame rate on screen. One table names each with its range, default, help line and
// field; every front end reads its settings through it under the same names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// What a front end may change of the animation; the defaults are the animation as it
// has always been.
struct AnimationSettings {
  std::int32_t comets = 6;  // walkers
  float speed = 1.0f;       // the spacing of trail points is 7 px times this
  std::int32_t trail = 51;  // draws of every trail point, the last one transparent
  bool fps = false;         // the measured frame rate drawn in the top left corner
};

// How a setting's value is written.
enum class SettingKind {
  Count,   // a whole number from low to high
  Factor,  // a decimal number from low to high
  Flag,    // no value: present or not
};

// Where a setting's value lives in AnimationSettings: how it is written, once read and
// checked against the setting's range (a Flag's as 0 or 1), and how it is read back.
struct SettingField {
  void (*write)(AnimationSettings& settings, double value);
  double (*read)(const AnimationSettings& settings);
};

// The field of a setting that is one member of AnimationSettings:
// FieldOf<&AnimationSettings::comets>().
template <auto member>
constexpr SettingField FieldOf() {
  return {[](AnimationSettings& settings, double value) {
            using Value = std::remove_reference_t<decltype(settings.*member)>;
            settings.*member = static_cast<Value>(value);
          },
          [](const AnimationSettings& settings) { return static_cast<double>(settings.*member); }};
}

// One setting as front ends show it: "--comets N" on a command line, "comets=N" in the
// page's address, a slider or a checkbox in a settings dialog; and the field it reads
// into and shows from.
struct SettingInfo {
  std::string_view name;    // without dashes: "comets"
  SettingKind kind;
  double low, high;         // the range, both included (Flag: 0 and 1)
  double defaultValue;      // Flag: 0
  std::string_view metavar; // what the value is called in usage texts: "N", "F"
  std::string_view help;    // one line
  SettingField field;
};

// Every setting, in the order usage texts list them.
std::span<const SettingInfo> SettingsTable();

// The table's entry named `name` (no dashes), or null.
const SettingInfo* FindSetting(std::string_view name);

// DIGITS and nothing else, at most `maxDigits` of them (up to 18: the value fits with
// room); no sign, no spaces. Nothing for "" or anything else. Every reading of a count
// or a decimal's digits goes through it.
std::optional<std::int64_t> ReadWholeNumber(std::string_view text, std::size_t maxDigits = 9);

// Reads `value` as the value of `setting` into its field of `settings`. Flags take "" or "1" as on
// (the page's fps=1) and "0" as off. An empty result is success; otherwise one line
// naming the setting and its range, written with `prefix` before the name ("--" on a
// command line, "" in the page's address).
std::string ApplySetting(AnimationSettings& settings, const SettingInfo& setting, std::string_view value,
                         std::string_view prefix = "--");

// The settings' lines of a usage text: "  --comets N       help (1-60, default 6)".
std::string SettingsUsage();

// A setting's current value in `settings` as its front ends write it: "6", "1.5", "1"/"0"
// for a flag.
std::string SettingValueText(const AnimationSettings& settings, const SettingInfo& setting);

// Records which settings were given, so that a setting given twice can be refused.
class SettingsSeen {
 public:
  // False when `setting` was given before.
  bool Mark(const SettingInfo& setting);

 private:
  std::uint32_t seen_ = 0;
};

// What a trail point loses with every draw, for a trail of `draws` draws: alpha falls
// from 1 so that the point is drawn exactly `draws` times with its last draw transparent
// (alpha at or just above 0), and size shrinks evenly by 0.5 over the same draws. For
// 51 draws these are exactly 0.02f and 0.01f.
struct TrailSteps {
  float alpha;
  float size;
};
TrailSteps StepsForTrail(std::int32_t draws);

// The usual trail's steps, StepsForTrail(51), which the animation has always taken.
inline constexpr TrailSteps kUsualTrailSteps{0.02f, 0.01f};

// The squared distance a walker passes before it drops its next trail point, for speed
// `speed`: (7 * speed)^2 in single precision; exactly 49 at speed 1.
float MinSpacingSquared(float speed);

// What ReadSettingArgument made of one command-line argument.
struct SettingArgument {
  bool isSetting = false;  // false: not a setting's name; the caller reads it
  std::string error;       // one line when it is one but wrong: bad value, given twice
};

// For a command-line parser: when argv[index] names a setting ("--comets 12",
// "--comets=12", "--fps"; with `singleDash` also "-comets 12"), reads it and its value
// into `settings` and leaves `index` on the last argument taken.
SettingArgument ReadSettingArgument(int argc, const char* const* argv, int& index, AnimationSettings& settings,
                                    SettingsSeen& seen, bool singleDash);
