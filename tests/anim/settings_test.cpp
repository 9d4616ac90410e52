// The settings: reading their values, the trail's steps for every length, the spacing
// for a speed, and the walkers and trails an animation started with them gets.
#include "anim/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "anim/frame.h"
#include "anim/line_point.h"
#include "gfx/graphics.h"
#include "tests/anim/anim_fixture.h"

namespace {

// Every case begins with default settings and then compares all four fields, so a value that lands
// in the wrong field fails as surely as one that is misread.
TEST(Settings, GoodValuesAreRead) {
  struct Case {
    const char* name;
    const char* value;
    AnimationSettings expected;
  };
  // "007" is read as decimal 7, and ".5" needs no digit before the point. "60", "0.25", "4", "2"
  // and "255" sit exactly on a bound, which makes the ranges inclusive. For fps an empty value
  // means the flag was given bare and turns it on.
  const Case cases[] = {
      {"comets", "1", {.comets = 1}},
      {"comets", "60", {.comets = 60}},
      {"comets", "007", {.comets = 7}},
      {"speed", "0.25", {.speed = 0.25f}},
      {"speed", "4", {.speed = 4.0f}},
      {"speed", "4.000", {.speed = 4.0f}},
      {"speed", "1.5", {.speed = 1.5f}},
      {"speed", ".5", {.speed = 0.5f}},
      {"speed", "1.1", {.speed = 1.1f}},
      {"trail", "2", {.trail = 2}},
      {"trail", "255", {.trail = 255}},
      {"fps", "", {.fps = true}},
      {"fps", "1", {.fps = true}},
      {"fps", "0", {.fps = false}},
  };
  for (const Case& c : cases) {
    AnimationSettings settings;
    // ApplySetting returns the error line, empty on success. FindSetting gives null for an unknown
    // name, so a name in these cases must have a row in the table before it is dereferenced here.
    EXPECT_EQ(ApplySetting(settings, *FindSetting(c.name), c.value), "") << c.name << "=" << c.value;
    EXPECT_EQ(settings.comets, c.expected.comets) << c.name << "=" << c.value;
    // This is an exact comparison: "1.1" has no exact binary form, so the text must come to the
    // very float that the literal 1.1f does.
    EXPECT_EQ(settings.speed, c.expected.speed) << c.name << "=" << c.value;
    EXPECT_EQ(settings.trail, c.expected.trail) << c.name << "=" << c.value;
    EXPECT_EQ(settings.fps, c.expected.fps) << c.name << "=" << c.value;
  }
}

TEST(Settings, BadValuesGiveOneLineWithTheRange) {
  struct Case {
    const char* name;
    const char* value;
    const char* error;
  };
  // Some values fail for their size, such as 0, 61, 0.24 and 256. Others would be in range as
  // numbers and fail for their form: "+3", " 3", "3.0", "1e0" and "1.". The twenty nines exceed 64
  // bits, so an overflow must end in the same message and not wrap round into the range.
  const Case cases[] = {
      {"comets", "0", "--comets: '0' is not a whole number from 1 to 60"},
      {"comets", "61", "--comets: '61' is not a whole number from 1 to 60"},
      {"comets", "", "--comets: '' is not a whole number from 1 to 60"},
      {"comets", "-3", "--comets: '-3' is not a whole number from 1 to 60"},
      {"comets", "+3", "--comets: '+3' is not a whole number from 1 to 60"},
      {"comets", "3.0", "--comets: '3.0' is not a whole number from 1 to 60"},
      {"comets", " 3", "--comets: ' 3' is not a whole number from 1 to 60"},
      {"comets", "99999999999999999999", "--comets: '99999999999999999999' is not a whole number from 1 to 60"},
      {"speed", "0.24", "--speed: '0.24' is not a number from 0.25 to 4"},
      {"speed", "4.01", "--speed: '4.01' is not a number from 0.25 to 4"},
      {"speed", "1e0", "--speed: '1e0' is not a number from 0.25 to 4"},
      {"speed", "1.", "--speed: '1.' is not a number from 0.25 to 4"},
      {"speed", ".", "--speed: '.' is not a number from 0.25 to 4"},
      {"speed", "1,5", "--speed: '1,5' is not a number from 0.25 to 4"},
      {"speed", "nan", "--speed: 'nan' is not a number from 0.25 to 4"},
      {"speed", "1.2.3", "--speed: '1.2.3' is not a number from 0.25 to 4"},
      {"trail", "1", "--trail: '1' is not a whole number from 2 to 255"},
      {"trail", "256", "--trail: '256' is not a whole number from 2 to 255"},
      {"fps", "yes", "--fps: 'yes' is not 0 or 1"},
  };
  for (const Case& c : cases) {
    AnimationSettings settings;
    EXPECT_EQ(ApplySetting(settings, *FindSetting(c.name), c.value), c.error) << c.name << "=" << c.value;
  }
}

TEST(Settings, TheTableNamesEachOnceWithItsDefault) {
  const AnimationSettings defaults;
  for (const SettingInfo& setting : SettingsTable()) {
    // Addresses are compared, not contents. Were two rows to share a name, the lookup for one of
    // them would return the other and fail here.
    EXPECT_EQ(FindSetting(setting.name), &setting);
    EXPECT_LE(setting.low, setting.defaultValue) << setting.name;
    EXPECT_GE(setting.high, setting.defaultValue) << setting.name;
    // A flag shows its default as "0". A number is shown as %g prints it, without trailing zeros,
    // so 1.0 is expected as "1".
    EXPECT_EQ(SettingValueText(defaults, setting), setting.kind == SettingKind::Flag ? "0" : [&] {
      char text[16];
      std::snprintf(text, sizeof text, "%g", setting.defaultValue);
      return std::string(text);
    }()) << setting.name;
  }
  EXPECT_EQ(FindSetting("colour"), nullptr);
}

// Each row writes and shows its own field and no other: a value given to one row leaves
// what every other row shows at its default.
TEST(Settings, EachRowReadsAndShowsItsOwnField) {
  for (const SettingInfo& given : SettingsTable()) {
    AnimationSettings settings;
    // The top of the range is a value the row has to accept, and its %g text is also what the row
    // must show afterwards. A flag is given "1" to turn it on.
    const std::string value = given.kind == SettingKind::Flag ? "1" : [&] {
      char text[16];
      std::snprintf(text, sizeof text, "%g", given.high);
      return std::string(text);
    }();
    ASSERT_EQ(ApplySetting(settings, given, value), "") << given.name;
    for (const SettingInfo& other : SettingsTable()) {
      const AnimationSettings defaults;
      // The row that was given is known by its address. If its setter wrote to another row's
      // field, that other row would no longer show its default.
      const std::string expected = &other == &given ? value : SettingValueText(defaults, other);
      EXPECT_EQ(SettingValueText(settings, other), expected) << given.name << " given, " << other.name << " shown";
    }
  }
}

// A second flag beside fps, as a new setting would add it: one row with a field of its
// own, read and shown through the same calls, never through fps.
bool quietField = false;

TEST(Settings, ASecondFlagRowReadsIntoItsOwnField) {
  // The two lambdas capture nothing and reach quietField because it stands at namespace scope.
  // AnimationSettings therefore needs no new member for this row, and the settings argument goes
  // unused.
  const SettingInfo quiet{"quiet", SettingKind::Flag, 0, 1, 0, "", "no sound",
                          {[](AnimationSettings&, double value) { quietField = value != 0.0; },
                           [](const AnimationSettings&) { return quietField ? 1.0 : 0.0; }}};
  const SettingInfo& fps = *FindSetting("fps");
  // The field outlives the test, unlike `settings`, so it is cleared here for the case where the
  // test runs more than once in a process.
  quietField = false;
  AnimationSettings settings;
  EXPECT_EQ(ApplySetting(settings, quiet, ""), "");
  EXPECT_TRUE(quietField);
  EXPECT_FALSE(settings.fps);
  EXPECT_EQ(SettingValueText(settings, quiet), "1");
  EXPECT_EQ(SettingValueText(settings, fps), "0");

  // Now the other way round: fps on and quiet off. With both combinations checked, two rows
  // sharing one field could not pass.
  EXPECT_EQ(ApplySetting(settings, fps, "1"), "");
  EXPECT_EQ(ApplySetting(settings, quiet, "0"), "");
  EXPECT_FALSE(quietField);
  EXPECT_TRUE(settings.fps);
  EXPECT_EQ(SettingValueText(settings, quiet), "0");
  EXPECT_EQ(ApplySetting(settings, quiet, "yes"), "--quiet: 'yes' is not 0 or 1");
}

TEST(Settings, ArgumentsInEveryFormAndGivenTwice) {
  struct Case {
    std::vector<const char*> argv;
    bool singleDash;
    bool isSetting;
    const char* error;
    int lastIndex;
  };
  // The last column is where `index` must stand afterwards: on the last argument read. "--comets
  // 12" takes two and ends at 2, while "--comets=12" stays at 1. An argument that is no setting
  // leaves `index` alone and gives no error, so the caller can try it as something else. "--fps=1"
  // is refused here although ApplySetting itself takes "1" for fps.
  const Case cases[] = {
      {{"x", "--comets", "12"}, false, true, "", 2},
      {{"x", "--comets=12"}, false, true, "", 1},
      {{"x", "-comets", "12"}, true, true, "", 2},
      {{"x", "-comets", "12"}, false, false, "", 1},
      {{"x", "--comets"}, false, true, "--comets: missing value, a whole number from 1 to 60", 1},
      {{"x", "--fps"}, false, true, "", 1},
      {{"x", "--fps=1"}, false, true, "--fps: takes no value", 1},
      {{"x", "--comet", "3"}, false, false, "", 1},
      {{"x", "comets"}, true, false, "", 1},
  };
  for (const Case& c : cases) {
    AnimationSettings settings;
    // A fresh record for each case, or the second "--comets" in the list would be refused as a
    // repeat.
    SettingsSeen seen;
    int index = 1;
    const SettingArgument read =
        ReadSettingArgument(static_cast<int>(c.argv.size()), c.argv.data(), index, settings, seen, c.singleDash);
    EXPECT_EQ(read.isSetting, c.isSetting) << c.argv[1];
    EXPECT_EQ(read.error, c.error) << c.argv[1];
    EXPECT_EQ(index, c.lastIndex) << c.argv[1];
  }
  AnimationSettings settings;
  SettingsSeen seen;
  // Both reads share one `seen`. The first takes arguments 1 and 2, so `index` is then set to 3 by
  // hand. The repeat is refused although its value is the same and its form differs.
  const char* argv[] = {"x", "--trail", "9", "--trail=9"};
  int index = 1;
  EXPECT_EQ(ReadSettingArgument(4, argv, index, settings, seen, false).error, "");
  index = 3;
  EXPECT_EQ(ReadSettingArgument(4, argv, index, settings, seen, false).error, "--trail: given more than once");
}

// The result is (7 * speed) squared: speed 2 gives 14 * 14 = 196, and 0.25 gives 1.75 * 1.75 =
// 3.0625. These are all exact in a float, so EXPECT_EQ is enough.
TEST(Settings, SpacingIsSevenPixelsTimesTheSpeed) {
  EXPECT_EQ(MinSpacingSquared(1.0f), 49.0f);  // the comparison the animation always made
  EXPECT_EQ(MinSpacingSquared(2.0f), 196.0f);
  EXPECT_EQ(MinSpacingSquared(0.25f), 3.0625f);
  EXPECT_EQ(MinSpacingSquared(4.0f), 784.0f);
}

TEST(Settings, TheUsualTrailKeepsItsSteps) {
  // 51 draws have 50 steps between them: 1 / 50 = 0.02 and (4 - 3.5) / 50 = 0.01. Equality is
  // exact because 50 subtractions of 0.02f leave alpha just above 0, which is what earns the point
  // its 51st draw; a slightly larger step could lose it.
  const TrailSteps steps = StepsForTrail(51);
  EXPECT_EQ(steps.alpha, 0.02f);
  EXPECT_EQ(steps.size, 0.01f);
}

using TrailTest = lumora_test::AnimTest;

// Every length in range, through the real point: drawn exactly N times, opaque first,
// transparent last, its size shrinking by even steps to 3.5.
TEST_F(TrailTest, EveryPointIsDrawnExactlyTheTrailsLengthOfTimes) {
  // Two is the shortest trail that can be both opaque on its first draw and transparent on its
  // last, with one step between them.
  for (std::int32_t trail = 2; trail <= 255; ++trail) {
    backend.sprites.clear();
    (new TLinePoint())->steps = StepsForTrail(trail);
    int draws = 0;
    // The limit lies well above 255 and ends the loop if a step were ever too small to take alpha
    // below 0.
    while (!points.empty() && draws < 1000) {
      TLinePoint::DrawAll();
      ++draws;
    }
    ASSERT_EQ(draws, trail) << "trail " << trail;
    // An ASSERT, because front() and back() below need at least one sprite.
    ASSERT_EQ(backend.sprites.size(), static_cast<std::size_t>(trail));
    EXPECT_EQ(backend.sprites.front().quad.alpha, 255) << "trail " << trail;
    EXPECT_EQ(backend.sprites.back().quad.alpha, 0) << "trail " << trail;
    const float firstWidth = backend.sprites.front().quad.x1 - backend.sprites.front().quad.x0;
    const float lastWidth = backend.sprites.back().quad.x1 - backend.sprites.back().quad.x0;
    // The 16-pixel sprite goes from 4 times its size to 3.5 times, 64 pixels to 56, a ratio of
    // 0.875. The tolerance covers rounding in the steps and the corners.
    EXPECT_NEAR(lastWidth / firstWidth, 3.5f / 4.0f, 1e-4) << "trail " << trail;
  }
}

// The walkers: as many as asked, row i mod 6 of the colours, the speed's spacing.
TEST_F(TrailTest, StartGivesTheWalkersAndTrailOfTheSettings) {
  Animation animation;
  StartAnimation(animation, kSeed, {.comets = 14, .speed = 2.5f, .trail = 80});
  ASSERT_EQ(animation.drawers.size(), 14u);
  for (std::size_t i = 0; i < animation.drawers.size(); ++i) {
    const TDrawer& walker = *animation.drawers[i];
    // The first six walkers are compared with themselves; the check bites from walker 6 on, as
    // when walker 13 must match walker 1.
    const TDrawer& sameColour = *animation.drawers[i % 6];
    EXPECT_EQ(std::tie(walker.red, walker.green, walker.blue), std::tie(sameColour.red, sameColour.green, sameColour.blue));
    // 7 * 2.5 = 17.5, and 17.5 squared is 306.25.
    EXPECT_EQ(walker.minSpacingSquared, 306.25f);
    EXPECT_EQ(walker.trailSteps.alpha, StepsForTrail(80).alpha);
  }
  // The first frame makes one point per walker, and each point must carry the steps of the walker
  // that made it.
  const FrameCounts counts = RunFrameBody(animation);
  EXPECT_EQ(counts.created, 14);
  for (const auto& point : points) EXPECT_EQ(point->steps.size, StepsForTrail(80).size);

  // The same Animation is started again, so the 14 walkers must be replaced by 6, not added to,
  // and no spacing or steps may remain from the first start.
  StartAnimation(animation, kSeed);  // and the defaults again
  EXPECT_EQ(animation.drawers.size(), 6u);
  EXPECT_EQ(animation.drawers[0]->minSpacingSquared, 49.0f);
  EXPECT_EQ(animation.drawers[0]->trailSteps.alpha, 0.02f);
}

}  // namespace
