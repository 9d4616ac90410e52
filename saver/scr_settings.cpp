// lumora.scr's settings: the table and their way in and out of a store.
#include "saver/scr_settings.h"

#include <charconv>

namespace {

constexpr ScrSetting kSettings[] = {
    // Direct3D in a virtual machine or with an old driver can be slow or go wrong; the
    // processor draws the same scene everywhere.
    {kDrawWithProcessor, "Draw with the processor instead of the graphics card", ScrSettingKind::Switch, 0, 1, 0},
};

bool InRange(const ScrSetting& setting, std::int64_t value) {
  return value >= setting.minimum && value <= setting.maximum;
}

}  // namespace

std::span<const ScrSetting> ScrSettings() { return kSettings; }

ScrValues LoadScrSettings(ScrSettingsStore& store) {
  ScrValues values;
  for (const ScrSetting& setting : kSettings) {
    const auto stored = store.Read(setting.name);
    values[setting.name] = stored && InRange(setting, *stored) ? static_cast<std::int32_t>(*stored) : setting.standard;
  }
  return values;
}

bool SaveScrSettings(ScrSettingsStore& store, const ScrValues& values, std::string& why) {
  for (const ScrSetting& setting : kSettings) {
    const auto value = values.find(setting.name);
    if (value == values.end()) continue;
    if (!store.Write(setting.name, value->second, why)) return false;
  }
  return true;
}

std::optional<std::int32_t> ParseScrNumber(const ScrSetting& setting, const std::string& text) {
  std::size_t begin = text.find_first_not_of(' ');
  const std::size_t end = text.find_last_not_of(' ');
  if (begin == std::string::npos) return std::nullopt;
  if (text[begin] == '+') ++begin;
  std::int64_t value = 0;
  const char* last = text.data() + end + 1;
  const auto [stop, error] = std::from_chars(text.data() + begin, last, value);
  if (error != std::errc() || stop != last || !InRange(setting, value)) return std::nullopt;
  return static_cast<std::int32_t>(value);
}
