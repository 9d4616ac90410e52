// lumora.scr's settings through a store: the animation's rows made from its settings
// table, standard values where nothing or nonsense is stored, the stored ones otherwise,
// every row written back and read into the animation's settings as the command line
// reads them; numbers typed in the dialog.
#include <gtest/gtest.h>

#include <cctype>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "anim/settings.h"
#include "saver/scr_settings.h"

namespace {

// Keeps values in 64 bits although Write takes 32, so a test can plant numbers that saving could
// never produce, such as 2^32.
class MemoryStore final : public ScrSettingsStore {
 public:
  std::optional<std::int64_t> Read(const std::string& name) override {
    // Looks the name up without operator[], which would insert a 0 and make a setting that was
    // never stored look stored.
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  bool Write(const std::string& name, std::int32_t value, std::string& why) override {
    // A refused write leaves the stored values untouched and gives its reason in why.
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
    // A new name starts at 0 and becomes 1; a second row with the same name reaches 2 and fails.
    EXPECT_EQ(++seen[setting.name], 1);
    EXPECT_LE(setting.minimum, setting.standard);
    EXPECT_LE(setting.standard, setting.maximum);
    if (setting.kind == ScrSettingKind::Switch) {
      EXPECT_EQ(std::make_pair(setting.minimum, setting.maximum), std::make_pair(0, 1));
    }
  }
  // This row doesn't come from the animation's table, so its presence is checked by name.
  EXPECT_EQ(seen.count(kDrawWithProcessor), 1u);
}

// Compares field by field, so a field added to AnimationSettings must be added here too, or
// differences in it pass unnoticed. Speeds are compared exactly because every route is meant to
// give the same float.
void ExpectSameSettings(const AnimationSettings& actual, const AnimationSettings& expected) {
  EXPECT_EQ(actual.comets, expected.comets);
  EXPECT_EQ(actual.speed, expected.speed);
  EXPECT_EQ(actual.trail, expected.trail);
  EXPECT_EQ(actual.fps, expected.fps);
}

TEST(ScrSettings, TheAnimationsRowsComeFirstFromItsTableWithItsRangesAndDefaults) {
  const auto animation = SettingsTable();
  const auto rows = ScrSettings();
  // The extra row is the drawing switch, which must stay last: the loop below pairs rows and table
  // entries by index.
  ASSERT_EQ(rows.size(), animation.size() + 1);
  for (std::size_t index = 0; index < animation.size(); ++index) {
    const SettingInfo& info = animation[index];
    const ScrSetting& row = rows[index];
    SCOPED_TRACE(row.name);
    // Addresses are compared, so a row must point into the settings table itself and not at a copy
    // of its entry.
    EXPECT_EQ(row.animation, &info);
    EXPECT_EQ(row.name.size(), info.name.size());
    // Names differ from the table's only in the case of the first letter: comets on the command
    // line, Comets in the store.
    EXPECT_EQ(std::tolower(row.name[0]), info.name[0]);
    EXPECT_EQ(row.name.substr(1), info.name.substr(1));
    EXPECT_EQ(row.label.substr(1), info.help.substr(1));
    EXPECT_EQ(row.kind, info.kind == SettingKind::Flag ? ScrSettingKind::Switch : ScrSettingKind::Number);
    // A factor is stored in hundredths, so a speed of 1.25 is kept as 125; other settings are
    // stored as they are.
    EXPECT_EQ(row.scale, info.kind == SettingKind::Factor ? 100 : 1);
    // The stored ends and default are the table's exactly, in the row's units.
    EXPECT_EQ(row.minimum, info.low * row.scale);
    // For the speed, a highest factor of 4 becomes 400.
    EXPECT_EQ(row.maximum, info.high * row.scale);
    EXPECT_EQ(row.standard, info.defaultValue * row.scale);
  }
  EXPECT_EQ(rows.back().name, kDrawWithProcessor);
  // A null pointer marks a row with no counterpart among the animation's settings.
  EXPECT_EQ(rows.back().animation, nullptr);
  // Nothing stored: the animation as it has always been.
  MemoryStore empty;
  ExpectSameSettings(ScrAnimationSettings(LoadScrSettings(empty)), AnimationSettings{});
}

TEST(ScrSettings, StoredAnimationSettingsReachTheAnimationAsTheCommandLineGivesThem) {
  struct Case {
    const char* name;
    std::int64_t stored;
    std::vector<const char*> arguments;  // the same settings on a command line; none: the defaults
  };
  const Case cases[] = {
      {"Comets", 24, {"--comets", "24"}},
      {"Comets", 1, {"--comets", "1"}},
      {"Comets", 60, {"--comets", "60"}},
      {"Speed", 125, {"--speed", "1.25"}},
      {"Speed", 25, {"--speed", "0.25"}},
      {"Speed", 400, {"--speed", "4"}},
      {"Speed", 333, {"--speed", "3.33"}},
      {"Trail", 2, {"--trail", "2"}},
      {"Trail", 255, {"--trail", "255"}},
      {"Fps", 1, {"--fps"}},
      {"Fps", 0, {}},
      // Outside the range: as if nothing were stored.
      {"Comets", 0, {}},
      {"Comets", 61, {}},
      {"Comets", -6, {}},
      {"Speed", 24, {}},
      {"Speed", 401, {}},
      {"Speed", 1, {}},  // speed 1 stored as 1 rather than 100
      {"Speed", 10, {}},  // 0.1, below the range
      {"Trail", 1, {}},
      {"Trail", 256, {}},
      {"Fps", 2, {}},
      {"Fps", -1, {}},
      {"Comets", std::int64_t{1} << 32, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.name) + " = " + std::to_string(test.stored));
    // Starts from the defaults, and rows without arguments leave it there. That is how a stored
    // value out of range is shown to count for nothing.
    AnimationSettings expected;
    if (!test.arguments.empty()) {
      const int argc = static_cast<int>(test.arguments.size());
      // These arguments have no program name in front, so reading starts at 0 instead of 1.
      int index = 0;
      SettingsSeen seen;
      const SettingArgument read = ReadSettingArgument(argc, test.arguments.data(), index, expected, seen, false);
      // Stops a mistyped row here; otherwise the defaults could be compared with the defaults and
      // pass.
      ASSERT_TRUE(read.isSetting);
      ASSERT_EQ(read.error, "");
    }
    MemoryStore store;
    // Only one setting is stored, and since the comparison covers the other fields too, it must
    // not disturb them.
    store.values[test.name] = test.stored;
    ExpectSameSettings(ScrAnimationSettings(LoadScrSettings(store)), expected);
  }
}

TEST(ScrSettings, EveryValueOfANumberRoundTripsThroughTheStoreAndTheDialog) {
  for (const ScrSetting& setting : ScrSettings()) {
    // Switches have no number text to test. Each Number row's animation pointer is dereferenced
    // below, so a row without one must not be of that kind.
    if (setting.kind != ScrSettingKind::Number) continue;
    SCOPED_TRACE(setting.name);
    // Walks the whole range, for the speed 376 values from 25 to 400, because a rounding slip may
    // show at a few of them only.
    for (std::int32_t value = setting.minimum; value <= setting.maximum; ++value) {
      MemoryStore store;
      // Loading from an empty store fills in the standard value of every row, so the map saved
      // below is complete with one value changed.
      ScrValues values = LoadScrSettings(store);
      values[setting.name] = value;
      std::string why;
      ASSERT_TRUE(SaveScrSettings(store, values, why)) << why;
      const ScrValues loaded = LoadScrSettings(store);
      EXPECT_EQ(loaded, values);
      // What the dialog shows reads back as the same stored number, and as the same
      // setting as that text on the command line.
      const std::string text = ScrNumberText(setting, value);
      EXPECT_EQ(ParseScrNumber(setting, text), value) << text;
      AnimationSettings expected;
      // ApplySetting answers with an empty string when it accepts the text. For a stored 125 the
      // text is 1.25, which must lead to the same float as the stored number.
      ASSERT_EQ(ApplySetting(expected, *setting.animation, text), "") << text;
      ExpectSameSettings(ScrAnimationSettings(loaded), expected);
    }
  }
}

TEST(ScrSettings, StoredValuesOutsideTheirRangeGiveWayToTheStandardOnes) {
  for (const ScrSetting& setting : ScrSettings()) {
    SCOPED_TRACE(setting.name);
    // Both ends of the range are kept, while one step beyond either gives the standard value and
    // not the nearest end. The ends are widened to 64 bits before the step, so it can't overflow.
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
      // at() throws when a row is missing from the loaded values, where operator[] would quietly
      // supply 0.
      EXPECT_EQ(LoadScrSettings(store).at(setting.name), loaded);
    }
  }
}

TEST(ScrSettings, WhatIsSavedLoadsAgainAndAFailedWriteSaysWhy) {
  MemoryStore store;
  ScrValues values = LoadScrSettings(store);
  values[kDrawWithProcessor] = 1;
  values["Comets"] = 12;
  values["Speed"] = 150;
  values["Fps"] = 1;
  std::string why;
  ASSERT_TRUE(SaveScrSettings(store, values, why)) << why;
  EXPECT_EQ(LoadScrSettings(store), values);
  EXPECT_EQ(store.values.at("Speed"), 150);  // hundredths
  const AnimationSettings settings = ScrAnimationSettings(values);
  // The trail was never set above, so 51 is its standard value carried through the save; 150
  // hundredths become 1.5.
  EXPECT_EQ(std::make_tuple(settings.comets, settings.speed, settings.trail, settings.fps),
            std::make_tuple(12, 1.5f, 51, true));

  store.refuse = true;
  EXPECT_FALSE(SaveScrSettings(store, values, why));
  EXPECT_EQ(why, "access denied");
}

TEST(ScrSettings, NumbersTypedInTheDialog) {
  // Rows made by hand, with range, standard value and scale in that order. Comets end at 12 here
  // and not at the table's 60, so the limits must come from the row that is passed in.
  const ScrSetting comets{"Comets", "Comets", ScrSettingKind::Number, 1, 12, 6, 1, nullptr};
  const ScrSetting speed{"Speed", "Speed", ScrSettingKind::Number, 25, 400, 100, 100, nullptr};
  // Spaces around the number and a leading plus are accepted. With a scale of 100, .5 reads as 50
  // and 0.30 as 30, while 1.255 is refused because it would need half a hundredth. A point must
  // have a digit after it. With a scale of 1 no decimals are taken, not even 1.0. Numbers out of
  // range are refused, never clamped, and so is one too long for 64 bits.
  const std::tuple<const ScrSetting*, const char*, std::optional<std::int32_t>> cases[] = {
      {&comets, "6", 6}, {&comets, " 12 ", 12}, {&comets, "+1", 1}, {&comets, "1", 1},
      {&comets, "0", std::nullopt}, {&comets, "13", std::nullopt}, {&comets, "", std::nullopt},
      {&comets, "  ", std::nullopt}, {&comets, "6x", std::nullopt}, {&comets, "six", std::nullopt},
      {&comets, "-1", std::nullopt}, {&comets, "1.5", std::nullopt}, {&comets, "1.0", std::nullopt},
      {&comets, "99999999999999999999", std::nullopt},
      {&speed, "1", 100}, {&speed, "1.25", 125}, {&speed, " 0.25 ", 25}, {&speed, ".5", 50},
      {&speed, "4", 400}, {&speed, "4.00", 400}, {&speed, "+2.5", 250}, {&speed, "0.30", 30},
      {&speed, "0.2", std::nullopt}, {&speed, "0.24", std::nullopt}, {&speed, "4.01", std::nullopt},
      {&speed, "1.255", std::nullopt}, {&speed, "1.", std::nullopt}, {&speed, ".", std::nullopt},
      {&speed, "1,5", std::nullopt}, {&speed, "1.2.3", std::nullopt}, {&speed, "1e0", std::nullopt},
      {&speed, "-1", std::nullopt}, {&speed, "1.-5", std::nullopt}, {&speed, "", std::nullopt},
      {&speed, "99999999999999999999", std::nullopt},
  };
  for (const auto& [setting, text, value] : cases) {
    SCOPED_TRACE(setting->name + " '" + text + "'");
    EXPECT_EQ(ParseScrNumber(*setting, text), value);
  }
}

TEST(ScrSettings, NumbersAsTheDialogShowsThem) {
  const ScrSetting trail{"Trail", "Trail", ScrSettingKind::Number, 2, 255, 51, 1, nullptr};
  const ScrSetting speed{"Speed", "Speed", ScrSettingKind::Number, 25, 400, 100, 100, nullptr};
  // Zeros at the end are dropped, and the point with them when nothing follows: 330 shows as 3.3
  // and 100 as 1. A zero after the point stays, so 105 is 1.05 and can't be taken for 1.5.
  const std::tuple<const ScrSetting*, std::int32_t, const char*> cases[] = {
      {&trail, 51, "51"}, {&trail, 2, "2"}, {&trail, 255, "255"},
      {&speed, 100, "1"}, {&speed, 125, "1.25"}, {&speed, 25, "0.25"}, {&speed, 50, "0.5"},
      {&speed, 105, "1.05"}, {&speed, 400, "4"}, {&speed, 330, "3.3"},
  };
  for (const auto& [setting, value, text] : cases) {
    SCOPED_TRACE(setting->name + " " + std::to_string(value));
    EXPECT_EQ(ScrNumberText(*setting, value), text);
  }
}

}  // namespace
