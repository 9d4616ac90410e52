// What lumora.scr can be set to: one row per setting (its name in the per-user store,
// its text in the settings dialog, its kind and range), and reading and writing them
// through a store, every value checked on the way in. A new setting is a new row here
// and its use where the saver starts; the dialog and the store follow the table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

enum class ScrSettingKind {
  Switch,  // on (1) or off (0): a check box
  Number,  // a whole number from minimum to maximum: a text box
};

struct ScrSetting {
  const char* name;   // the value's name in the store
  const char* label;  // what the dialog says of it
  ScrSettingKind kind;
  std::int32_t minimum, maximum, standard;  // standard: what it is until the user changes it
};

// Every setting, in the dialog's order.
std::span<const ScrSetting> ScrSettings();

// Names of the settings "DrawWithProcessor" and so on, so callers spell them once.
inline constexpr const char* kDrawWithProcessor = "DrawWithProcessor";

// Each setting's value by name.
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

// A value typed into the dialog for a Number: nothing when it is not a whole number
// within the setting's range.
std::optional<std::int32_t> ParseScrNumber(const ScrSetting& setting, const std::string& text);
