// Space on a script: noticed at the end of the frames it names, each once, whatever
// frames come between.
#include "anim/space_script.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SpaceScript, TogglesTheWalkersAtTheEndOfTheFramesItNames) {
  struct Case {
    std::vector<std::int32_t> frames;
    std::vector<bool> movingAfter;  // after frames 1, 2, ...
  };
  const Case cases[] = {
      {{}, {true, true, true}},
      {{1}, {false, false, false}},
      {{1, 3, 4}, {false, false, true, false, false}},
      {{2, 3}, {true, false, true, true}},
      {{9}, {true, true}},  // past the run: nothing
  };
  for (const Case& c : cases) {
    Animation animation;
    animation.moving = true;
    SpaceScript space(c.frames);
    std::vector<bool> moving;
    for (std::size_t frame = 1; frame <= c.movingAfter.size(); ++frame) {
      space.FrameEnded(static_cast<std::int64_t>(frame), animation);
      moving.push_back(animation.moving);
    }
    EXPECT_EQ(moving, c.movingAfter) << c.frames.size() << " frames scripted";
  }
}

}  // namespace
