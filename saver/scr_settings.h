// What lumora.scr can be set to: one row per setting (its name in the per-user store,
// its text in the settings dialog, its kind and range), and reading and writing them
// through a store, every value checked on the way in. The animation's rows come from its
// settings table (anim/settings.h), so the dialog offers whatever the command lines do;
// the saver's own rows follow them. The dialog and the store follow the table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "anim/settings.h"

enum class ScrSettingKind {
  Switch,  // on (1) or off (0): a check box
  Number,  // a number from minimum to maximum, in units of 1/scale: a text box
};

struct ScrSetting {
  std::string name;   // the value's name in the store
  std::string label;  // what the dialog says of it
  ScrSettingKind kind;
  // Stored as whole numbers: the value times `scale` (speed 1.25 is kept as 125).
  std::int32_t minimum, maximum, standard;  // standard: what it is until the user changes it
  std::int32_t scale = 1;                   // 1, or 100 for a number with two decimals
  const SettingInfo* animation = nullptr;   // the animation's setting this row stands for
};

// Every setting, in the dialog's order: the animation's, then the saver's own.
std::span<const ScrSetting> ScrSettings();

// Names of the saver's own settings, so callers spell them once.
inline constexpr const char* kDrawWithProcessor = "DrawWithProcessor";

// Each setting's value by name, as stored.
using ScrValues = std::map<std::string, std::int32_t>;

// Where the values are kept (the registry on Windows, memory in tests).
class ScrSettingsStore {
 public:
  virtual ~ScrSettingsStore() = default;
  // The stored number; nothing when there is none, or it is not a number.
  virtual std::optional<std::int64_t> Read(const std::string& name) = 0;
  // False, with the reason in `why`, when it could not be kept.
  virtual bool Write(const std::string& name, std::int32_t value, std::string& why) = 0;
};

// Every setting: its stored value when there is one within range, else its standard one.
ScrValues LoadScrSettings(ScrSettingsStore& store);

// Keeps every setting of the table that `values` holds; false at the first failure.
bool SaveScrSettings(ScrSettingsStore& store, const ScrValues& values, std::string& why);

// The animation's settings that `values` hold (rows missing from them: the defaults),
// read as the command line reads them: speed 125 is exactly what --speed 1.25 gives.
AnimationSettings ScrAnimationSettings(const ScrValues& values);

// The rows as usage texts list them: each one's stored name and what the dialog says of
// it, then its range, what it is at first and the option of the other programs that sets
// the same ("1 to 60, 6 at first (--comets)").
std::string ScrSettingsUsage();

// A Number's stored value as the dialog shows it: "6", "1.25", "0.5", "4".
std::string ScrNumberText(const ScrSetting& setting, std::int32_t value);

// A value typed into the dialog for a Number, as stored: nothing when it is not a number
// with at most as many decimals as the setting keeps, within the setting's range.
std::optional<std::int32_t> ParseScrNumber(const ScrSetting& setting, const std::string& text);
