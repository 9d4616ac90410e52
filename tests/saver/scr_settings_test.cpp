// lumora.scr's settings through a store: standard values where nothing or nonsense is
// stored, the stored ones otherwise, every row written back; numbers typed in the dialog.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "saver/scr_settings.h"

namespace {

class MemoryStore final : public ScrSettingsStore {
 public:
  std::optional<std::int64_t> Read(const std::string& name) override {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  bool Write(const std::string& name, std::int32_t value, std::string& why) override {
    if (refuse) {
      why = "access denied";
      return false;
    }
    values[name] = value;
    return true;
  }
  std::map<std::string, std::int64_t> values;
  bool refuse = false;
};

TEST(ScrSettings, EveryRowIsSoundAndNamedOnce) {
  std::map<std::string, int> seen;
  for (const ScrSetting& setting : ScrSettings()) {
    SCOPED_TRACE(setting.name);
    EXPECT_EQ(++seen[setting.name], 1);
    EXPECT_LE(setting.minimum, setting.standard);
    EXPECT_LE(setting.standard, setting.maximum);
    if (setting.kind == ScrSettingKind::Switch) EXPECT_EQ(std::make_pair(setting.minimum, setting.maximum), std::make_pair(0, 1));
  }
  EXPECT_EQ(seen.count(kDrawWithProcessor), 1u);
}

TEST(ScrSettings, StoredValuesOutsideTheirRangeGiveWayToTheStandardOnes) {
  for (const ScrSetting& setting : ScrSettings()) {
    SCOPED_TRACE(setting.name);
    const std::pair<std::optional<std::int64_t>, std::int32_t> cases[] = {
        {std::nullopt, setting.standard},
        {setting.minimum, setting.minimum},
        {setting.maximum, setting.maximum},
        {std::int64_t{setting.minimum} - 1, setting.standard},
        {std::int64_t{setting.maximum} + 1, setting.standard},
        {std::int64_t{1} << 40, setting.standard},
    };
    for (const auto& [stored, loaded] : cases) {
      MemoryStore store;
      if (stored) store.values[setting.name] = *stored;
      EXPECT_EQ(LoadScrSettings(store).at(setting.name), loaded);
    }
  }
}

TEST(ScrSettings, WhatIsSavedLoadsAgainAndAFailedWriteSaysWhy) {
  MemoryStore store;
  ScrValues values = LoadScrSettings(store);
  values[kDrawWithProcessor] = 1;
  std::string why;
  ASSERT_TRUE(SaveScrSettings(store, values, why)) << why;
  EXPECT_EQ(LoadScrSettings(store), values);

  store.refuse = true;
  EXPECT_FALSE(SaveScrSettings(store, values, why));
  EXPECT_EQ(why, "access denied");
}

TEST(ScrSettings, NumbersTypedInTheDialog) {
  const ScrSetting comets{"Comets", "Comets", ScrSettingKind::Number, 1, 12, 6};
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"6", 6}, {" 12 ", 12}, {"+1", 1}, {"1", 1},
      {"0", std::nullopt}, {"13", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
      {"6x", std::nullopt}, {"six", std::nullopt}, {"-1", std::nullopt}, {"1.5", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseScrNumber(comets, text), value);
  }
}

}  // namespace
