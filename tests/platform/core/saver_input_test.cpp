// The running screensaver's end on input: keys and buttons at once, the mouse only once it
// has travelled beyond the slack from where it was first seen, in any direction.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/core/saver_input.h"

namespace {

using platform::SaverInputRule;
constexpr int kSlack = SaverInputRule::kMouseSlack;

struct MotionCase {
  const char* what;
  std::vector<std::pair<int, int>> positions;  // the first is where the mouse started
  bool ends;
};

TEST(SaverInputRule, TheMouseEndsItOnlyBeyondTheSlack) {
  const MotionCase cases[] = {
      {"only the starting position", {{500, 400}}, false},
      {"a one-pixel bump", {{500, 400}, {501, 400}, {500, 401}}, false},
      {"wandering inside the slack", {{500, 400}, {500 + kSlack, 400 - kSlack}, {500 - kSlack, 400 + kSlack}}, false},
      {"one pixel beyond it, right", {{500, 400}, {500 + kSlack + 1, 400}}, true},
      {"one pixel beyond it, up", {{500, 400}, {500, 400 - kSlack - 1}}, true},
      {"a long move", {{500, 400}, {560, 430}}, true},
      {"back to the start after leaving", {{500, 400}, {520, 400}, {500, 400}}, true},
      {"small steps that add up", {{0, 0}, {2, 0}, {4, 0}, {6, 0}}, true},
  };
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(c.what);
    SaverInputRule rule;
    for (const auto& [x, y] : c.positions) rule.MouseAt(x, y);
    EXPECT_EQ(rule.Ended(), c.ends);
  }
}

TEST(SaverInputRule, AKeyOrAButtonEndsItAtOnce) {
  SaverInputRule key;
  key.KeyPressed();
  EXPECT_TRUE(key.Ended());
  SaverInputRule button;
  button.MouseAt(10, 10);
  button.ButtonPressed();
  EXPECT_TRUE(button.Ended());
  EXPECT_FALSE(SaverInputRule().Ended());
}

}  // namespace
