// lumora.scr's settings: the table, made from the animation's settings and the saver's
// own, and their way in and out of a store.
#include "saver/scr_settings.h"

#include <cctype>
#include <cmath>
#include <vector>

namespace {

// A Factor keeps two decimals: its value in hundredths, so that what is stored reads
// back exactly (the range's ends and the default are whole hundredths).
constexpr std::int32_t kFactorScale = 100;

// Changes the first byte alone, "comets" to "Comets"; the result serves as the stored name, so a
// change here would orphan values already kept.
std::string Capitalised(std::string_view text) {
  std::string result(text);
  if (!result.empty()) result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
  return result;
}

// Rounds to nearest instead of truncating: 0.29 * 100 comes out just under 29 in binary and would
// be cut to 28.
std::int32_t Scaled(double value, std::int32_t scale) { return static_cast<std::int32_t>(std::lround(value * scale)); }

// The row starts with a switch's values, 0 to 1 and off at first, so a Flag needs just its kind
// changed. The row keeps a pointer to info, which must therefore outlive the table.
ScrSetting RowOf(const SettingInfo& info) {
  ScrSetting row{Capitalised(info.name), Capitalised(info.help), ScrSettingKind::Number, 0, 1, 0, 1, &info};
  if (info.kind == SettingKind::Flag) {
    row.kind = ScrSettingKind::Switch;
    return row;
  }
  row.scale = info.kind == SettingKind::Factor ? kFactorScale : 1;
  row.minimum = Scaled(info.low, row.scale);
  row.maximum = Scaled(info.high, row.scale);
  row.standard = Scaled(info.defaultValue, row.scale);
  return row;
}

std::vector<ScrSetting> MakeTable() {
  std::vector<ScrSetting> rows;
  for (const SettingInfo& info : SettingsTable()) rows.push_back(RowOf(info));
  // Direct3D in a virtual machine or with an old driver can be slow or go wrong; the
  // processor draws the same scene everywhere.
  rows.push_back({kDrawWithProcessor, "Draw with the processor instead of the graphics card", ScrSettingKind::Switch,
                  0, 1, 0, 1, nullptr});
  return rows;
}

// Takes 64 bits so that a stored number is checked before it is narrowed; narrowing first could
// turn a huge value into one that fits.
bool InRange(const ScrSetting& setting, std::int64_t value) {
  return value >= setting.minimum && value <= setting.maximum;
}

// The decimals a Number keeps: 0 for scale 1, 2 for scale 100.
int Decimals(const ScrSetting& setting) {
  int decimals = 0;
  // One step for each factor of ten: 100, 10, then stop at 1, which counts 2.
  for (std::int32_t scale = setting.scale; scale > 1; scale /= 10) ++decimals;
  return decimals;
}

}  // namespace

std::span<const ScrSetting> ScrSettings() {
  // Built on the first call and kept, so the returned span stays valid between calls.
  static const std::vector<ScrSetting> table = MakeTable();
  return table;
}

ScrValues LoadScrSettings(ScrSettingsStore& store) {
  ScrValues values;
  for (const ScrSetting& setting : ScrSettings()) {
    const auto stored = store.Read(setting.name);
    // A missing or out-of-range value falls back to the standard one instead of being clamped: in
    // a row from 1 to 60 that stands at 6, a stored 75 loads as 6.
    values[setting.name] = stored && InRange(setting, *stored) ? static_cast<std::int32_t>(*stored) : setting.standard;
  }
  return values;
}

// Stops at the first failed write, with the reason in why; rows written before it stay written.
bool SaveScrSettings(ScrSettingsStore& store, const ScrValues& values, std::string& why) {
  for (const ScrSetting& setting : ScrSettings()) {
    const auto value = values.find(setting.name);
    if (value == values.end()) continue;
    if (!store.Write(setting.name, value->second, why)) return false;
  }
  return true;
}

AnimationSettings ScrAnimationSettings(const ScrValues& values) {
  AnimationSettings settings;
  for (const ScrSetting& setting : ScrSettings()) {
    // The saver's own rows have no counterpart in AnimationSettings.
    if (setting.animation == nullptr) continue;
    const auto value = values.find(setting.name);
    if (value == values.end() || !InRange(setting, value->second)) continue;
    // Values pass through text so that ApplySetting reads them as it reads an option: 125 at scale
    // 100 becomes "1.25".
    const std::string text = setting.kind == ScrSettingKind::Switch ? (value->second != 0 ? "1" : "0")
                                                                    : ScrNumberText(setting, value->second);
    ApplySetting(settings, *setting.animation, text);  // in range, so it takes it
  }
  return settings;
}

// Splits the stored number at the scale: 600 gives "6", 125 gives "1.25".
std::string ScrNumberText(const ScrSetting& setting, std::int32_t value) {
  std::string text = std::to_string(value / setting.scale);
  const std::int32_t fraction = value % setting.scale;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  // Leading zeros are put back first, then trailing ones dropped: 105 leaves 5, padded to "05" for
  // "1.05", while 150 leaves "50", cut to "1.5". The fraction is not zero here, so the trimming
  // stops at a digit.
  digits.insert(0, static_cast<std::size_t>(Decimals(setting)) - digits.size(), '0');
  while (digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

// The reverse of ScrNumberText, done on digits without floating point, so "1.25" is exactly 125.
// Spaces around the number and one leading '+' are allowed.
std::optional<std::int32_t> ParseScrNumber(const ScrSetting& setting, const std::string& text) {
  std::size_t begin = text.find_first_not_of(' ');
  const std::size_t end = text.find_last_not_of(' ');
  // Must precede the substr below, which needs a real start position.
  if (begin == std::string::npos) return std::nullopt;
  if (text[begin] == '+') ++begin;
  const std::string_view number = std::string_view(text).substr(begin, end + 1 - begin);
  const std::size_t dot = number.find('.');
  const std::string_view whole = number.substr(0, dot);
  std::string fraction(dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1));
  if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;  // "1."
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // Extra decimals are refused, not rounded: at scale 100 "1.234" fails, and at scale 1 so does
  // "6.0".
  if (fraction.size() > static_cast<std::size_t>(Decimals(setting))) return std::nullopt;
  // Pads on the right, so the digits count as hundredths: "1.5" gives "50" and 150, "1.05" gives
  // "05" and 105.
  fraction.resize(static_cast<std::size_t>(Decimals(setting)), '0');
  // An absent whole part counts as zero, so ".5" is accepted as 50.
  const auto wholeValue = whole.empty() ? std::optional<std::int64_t>(0) : ReadWholeNumber(whole);
  const auto fractionValue = fraction.empty() ? std::optional<std::int64_t>(0) : ReadWholeNumber(fraction);
  if (!wholeValue || !fractionValue) return std::nullopt;
  const std::int64_t value = *wholeValue * setting.scale + *fractionValue;
  if (!InRange(setting, value)) return std::nullopt;
  return static_cast<std::int32_t>(value);
}
