// The whole animation frame by frame: six walkers, their trails, pausing and resuming.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "anim/frame.h"
#include "anim/line_point.h"
#include "anim/random.h"
#include "gfx/embedded.h"
#include "gfx/embedded_internal.h"
#include "gfx/graphics.h"
#include "tests/anim/anim_fixture.h"

namespace {

constexpr std::size_t kWalkers = 6;
constexpr std::size_t kSteadyDrawn = 306;  // 51 draws of six points a frame
constexpr std::size_t kSteadyKept = 300;

// Everything that makes up one walker's state, for comparing runs.
using WalkerState = std::tuple<float, float, float, float, float, float, std::int32_t, float, float>;

std::array<WalkerState, kWalkers> States(const Animation& animation) {
  std::array<WalkerState, kWalkers> states;
  for (std::size_t i = 0; i < kWalkers; ++i) {
    const TDrawer& w = *animation.drawers[i];
    states[i] = {w.startX, w.startY, w.controlX, w.controlY, w.endX, w.endY, w.step, w.lastX, w.lastY};
  }
  return states;
}

class FrameTest : public lumora_test::AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    StartAnimation(animation, kSeed);
  }

  // Runs one frame body; returns the sprites it drew.
  std::vector<lumora_test::RecordedSprite> Frame() {
    backend.sprites.clear();
    const FrameCounts counts = RunFrameBody(animation);
    EXPECT_EQ(static_cast<std::size_t>(counts.drawn), backend.sprites.size());
    EXPECT_EQ(static_cast<std::size_t>(counts.live), points.size());
    EXPECT_EQ(counts.created, animation.moving ? 6 : 0);
    return backend.sprites;
  }

  Animation animation;
};

// Whatever ran before, the start leaves the same animation: the sprite's bytes there,
// no old points, additive blending, the generator at the seed, six walkers moving.
TEST_F(FrameTest, StartAnimationBeginsFromTheSeedWhateverCameBefore) {
  for (int frame = 0; frame < 30; ++frame) Frame();
  animation.moving = false;
  gfx::SetBlend(gfx::BlendMode::Solid);
  gfx::ClearEmbeddedForTests();
  const auto firstRun = States(animation);

  StartAnimation(animation, kSeed);
  EXPECT_TRUE(points.empty());
  EXPECT_TRUE(animation.moving);
  EXPECT_EQ(gfx::CurrentDrawState().blend, gfx::BlendMode::Additive);
  EXPECT_TRUE(gfx::OpenEmbedded("blend.png").has_value());
  ParkMiller seeded;
  seeded.Seed(kSeed);
  EXPECT_EQ(animation.random.State(), seeded.State());
  // Thirty frames again retrace the first run.
  for (int frame = 0; frame < 30; ++frame) Frame();
  EXPECT_EQ(States(animation), firstRun);
}

TEST_F(FrameTest, MovingFramesAddSixPointsAndSettleAt306DrawnAnd300Kept) {
  for (std::size_t frame = 1; frame <= 120; ++frame) {
    const auto sprites = Frame();
    ASSERT_EQ(sprites.size(), std::min(kWalkers * frame, kSteadyDrawn)) << "frame " << frame;
    ASSERT_EQ(points.size(), std::min(kWalkers * frame, kSteadyKept)) << "frame " << frame;
    // The frame's six new points come last, opaque, in walker order and colours.
    for (std::size_t i = 0; i < kWalkers; ++i) {
      const auto& sprite = sprites[sprites.size() - kWalkers + i];
      const TDrawer& walker = *animation.drawers[i];
      ASSERT_EQ(sprite.quad.alpha, 255);
      ASSERT_EQ(sprite.state.scaleX, 4.0f);
      ASSERT_EQ(std::tie(sprite.quad.red, sprite.quad.green, sprite.quad.blue),
                std::tie(walker.red, walker.green, walker.blue));
    }
  }
  EXPECT_EQ(backend.clears, 120);
}

TEST_F(FrameTest, PauseDrawsNoRandomNumbersAndEmptiesThePointsAfterFiftyFrames) {
  for (int frame = 0; frame < 80; ++frame) Frame();
  std::vector<std::pair<float, float>> lastMovingFrame;
  for (auto it = std::prev(points.end(), kWalkers); it != points.end(); ++it) lastMovingFrame.emplace_back((*it)->x, (*it)->y);
  const auto walkers = States(animation);
  const std::uint32_t randomState = animation.random.State();

  animation.moving = false;
  for (std::size_t paused = 1; paused <= 50; ++paused) {
    const auto sprites = Frame();
    ASSERT_EQ(sprites.size(), kWalkers * (51 - paused)) << "paused frame " << paused;
    ASSERT_EQ(points.size(), kWalkers * (50 - paused)) << "paused frame " << paused;
    if (paused == 50) {
      // The last moving frame's points, on their 51st draw.
      for (std::size_t i = 0; i < kWalkers; ++i) {
        EXPECT_EQ(sprites[i].quad.alpha, 0);
        EXPECT_FLOAT_EQ((sprites[i].quad.x0 + sprites[i].quad.x1) / 2.0f, lastMovingFrame[i].first);
        EXPECT_FLOAT_EQ((sprites[i].quad.y0 + sprites[i].quad.y1) / 2.0f, lastMovingFrame[i].second);
      }
    }
  }
  for (int paused = 51; paused <= 60; ++paused) EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(animation.random.State(), randomState);
  EXPECT_EQ(States(animation), walkers);
}

TEST_F(FrameTest, AfterAPauseEachWalkerContinuesWhereItStopped) {
  constexpr int kBefore = 80, kPaused = 60, kAfter = 300;
  // A run without the pause, from the same seed.
  std::vector<std::array<WalkerState, kWalkers>> unpaused;
  for (int frame = 0; frame < kBefore + kAfter; ++frame) {
    Frame();
    unpaused.push_back(States(animation));
  }

  StartAnimation(animation, kSeed);
  for (int frame = 0; frame < kBefore; ++frame) Frame();
  animation.moving = false;
  for (int frame = 0; frame < kPaused; ++frame) Frame();
  animation.moving = true;
  for (int frame = 0; frame < kAfter; ++frame) {
    const auto sprites = Frame();
    ASSERT_EQ(sprites.size(), std::min(kWalkers * (frame + 1), kSteadyDrawn));
    ASSERT_EQ(States(animation), unpaused[kBefore + frame]) << "frame " << frame << " after resuming";
  }
}

}  // namespace
