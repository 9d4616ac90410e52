// Trail points: the 51-draw life cycle, removal during the walk, and the drawing state.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "anim/line_point.h"
#include "tests/anim/anim_fixture.h"

namespace {

using lumora_test::AnimTest;

// A point as a walker makes it: `points` owns it from its construction on.
TLinePoint& MakePoint(float x, float y, std::uint8_t r = 32, std::uint8_t g = 128, std::uint8_t b = 32) {
  TLinePoint& point = *new TLinePoint();
  point.x = x;
  point.y = y;
  point.alpha = 1.0f;
  point.SetColor(r, g, b);
  return point;
}

// floor(255 - 5.1 (n - 1)) for n = 1..51: the alpha byte of each draw of a point.
constexpr std::array<int, 51> kAlphaBytes = {
    255, 249, 244, 239, 234, 229, 224, 219, 214, 209, 204, 198, 193, 188, 183, 178, 173,
    168, 163, 158, 153, 147, 142, 137, 132, 127, 122, 117, 112, 107, 102, 96,  91,  86,
    81,  76,  71,  66,  61,  56,  51,  45,  40,  35,  30,  25,  20,  15,  10,  5,   0};

using LinePointTest = AnimTest;

// A newly made point's sprite: the whole 16 x 16 texture, opaque, enlarged 4 times to
// a 64-pixel square centred on the point.
void ExpectNewPointSquare(const gfx::SpriteQuad& quad, float x, float y) {
  EXPECT_EQ(quad.x0, x - 32.0f);
  EXPECT_EQ(quad.x1, x + 32.0f);
  EXPECT_EQ(quad.y0, y - 32.0f);
  EXPECT_EQ(quad.y1, y + 32.0f);
  EXPECT_EQ(quad.u1, 1.0f);
  EXPECT_EQ(quad.v1, 1.0f);
  EXPECT_EQ(quad.alpha, 255);
}

TEST_F(LinePointTest, PointIsDrawnFiftyOneTimesFadingAndShrinkingThenLeaves) {
  MakePoint(300.0f, 200.0f);
  for (int frame = 1; frame <= 51; ++frame) {
    ASSERT_EQ(points.size(), 1u) << "before frame " << frame;
    TLinePoint::DrawAll();
  }
  EXPECT_TRUE(points.empty());
  TLinePoint::DrawAll();  // a 52nd frame draws nothing

  ASSERT_EQ(backend.sprites.size(), 51u);
  for (std::size_t n = 0; n < 51; ++n) {
    const auto& sprite = backend.sprites[n];
    EXPECT_EQ(sprite.quad.alpha, kAlphaBytes[n]) << "draw " << n + 1;
    // The square stays centred on the point while it shrinks: 16 * size across.
    const float size = sprite.state.scaleX;
    EXPECT_EQ(sprite.state.scaleY, size);
    constexpr float kCornerRounding = 1e-4f;  // corners are rounded near 300 and 200
    EXPECT_NEAR(sprite.quad.x1 - sprite.quad.x0, 16.0f * size, kCornerRounding) << "draw " << n + 1;
    EXPECT_NEAR(sprite.quad.y1 - sprite.quad.y0, 16.0f * size, kCornerRounding) << "draw " << n + 1;
    EXPECT_NEAR((sprite.quad.x0 + sprite.quad.x1) / 2.0f, 300.0f, kCornerRounding);
    EXPECT_NEAR((sprite.quad.y0 + sprite.quad.y1) / 2.0f, 200.0f, kCornerRounding);
  }
  const auto& state = [&](std::size_t draw) { return backend.sprites[draw - 1].state; };
  EXPECT_EQ(state(1).alpha, 1.0f);
  EXPECT_EQ(state(1).scaleX, 4.0f);
  EXPECT_EQ(state(2).alpha, 0.980000019f);
  EXPECT_EQ(state(2).scaleX, 3.990000010f);
  EXPECT_EQ(state(3).alpha, 0.960000038f);
  EXPECT_EQ(state(3).scaleX, 3.980000019f);
  EXPECT_EQ(state(51).alpha, std::ldexp(13.0f, -25));
  EXPECT_EQ(state(51).scaleX, 3.5000005f);
}

// How many draws a point gets, by its alpha before the first one.
struct RemovalCase {
  const char* name;
  float alpha;
  int draws;
  friend void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }
};

class PointRemovalTest : public AnimTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(PointRemovalTest, OnlyANegativeAlphaRemovesThePoint) {
  MakePoint(10.0f, 10.0f).alpha = GetParam().alpha;
  int draws = 0;
  while (!points.empty() && draws < 100) {
    TLinePoint::DrawAll();
    ++draws;
  }
  EXPECT_EQ(draws, GetParam().draws);
  EXPECT_EQ(backend.sprites.size(), static_cast<std::size_t>(GetParam().draws));
}

INSTANTIATE_TEST_SUITE_P(
    Alphas, PointRemovalTest,
    ::testing::Values(RemovalCase{"Opaque", 1.0f, 51},
                      // 0.02f - 0.02f is exactly 0: kept for one more draw.
                      RemovalCase{"ReachesExactlyZero", 0.02f, 2},
                      RemovalCase{"Zero", 0.0f, 1},
                      RemovalCase{"Negative", -0.5f, 1},
                      RemovalCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 1}),
    [](const auto& test) { return std::string(test.param.name); });

// Three points, one of which has its last draw in this walk, at each position.
class RemovalDuringWalkTest : public AnimTest, public ::testing::WithParamInterface<int> {};

TEST_P(RemovalDuringWalkTest, AllThreeAreDrawnOnceAndTheExpiringOneLeaves) {
  const int expiring = GetParam();
  std::vector<TLinePoint*> made;
  for (int i = 0; i < 3; ++i) {
    made.push_back(&MakePoint(100.0f * static_cast<float>(i + 1), 50.0f));
    if (i == expiring) made.back()->alpha = 0.0f;
  }
  TLinePoint::DrawAll();

  ASSERT_EQ(backend.sprites.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ((backend.sprites[i].quad.x0 + backend.sprites[i].quad.x1) / 2.0f, 100.0f * static_cast<float>(i + 1));
  }
  std::vector<TLinePoint*> left;
  for (const auto& point : points) left.push_back(point.get());
  std::vector<TLinePoint*> expected = made;
  expected.erase(expected.begin() + expiring);
  EXPECT_EQ(left, expected);
}

std::string ExpiringPositionName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"ExpiringFirst", "ExpiringSecond", "ExpiringLast"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Positions, RemovalDuringWalkTest, ::testing::Values(0, 1, 2), ExpiringPositionName);

TEST_F(LinePointTest, OldestPointOnItsLastDrawLeavesWhileTheNewerOnesAreDrawn) {
  MakePoint(1.0f, 1.0f);
  for (int frame = 0; frame < 50; ++frame) TLinePoint::DrawAll();
  TLinePoint* second = &MakePoint(2.0f, 2.0f);
  TLinePoint* third = &MakePoint(3.0f, 3.0f);
  backend.sprites.clear();

  TLinePoint::DrawAll();

  ASSERT_EQ(backend.sprites.size(), 3u);
  EXPECT_EQ(backend.sprites[0].quad.alpha, 0);
  EXPECT_EQ(backend.sprites[1].quad.alpha, 255);
  EXPECT_EQ(backend.sprites[2].quad.alpha, 255);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points.front().get(), second);
  EXPECT_EQ(points.back().get(), third);
}

TEST_F(LinePointTest, NewPointIsAnOpaque64PixelSquareCentredOnIt) {
  MakePoint(123.25f, 456.5f, 128, 32, 128);
  TLinePoint::DrawAll();

  ASSERT_EQ(backend.sprites.size(), 1u);
  const auto& quad = backend.sprites[0].quad;
  ExpectNewPointSquare(quad, 123.25f, 456.5f);
  EXPECT_EQ(quad.red, 128);
  EXPECT_EQ(quad.green, 32);
  EXPECT_EQ(quad.blue, 128);
}

TEST_F(LinePointTest, FirstPointLoadsTheEmbeddedSpriteWhichAllPointsShare) {
  glowImage.reset();
  ASSERT_TRUE(RegisterGlowSprite());
  MakePoint(400.0f, 300.0f);
  ASSERT_TRUE(glowImage);
  const gfx::Image* sprite = glowImage.get();
  EXPECT_EQ(sprite->width, 16);
  EXPECT_EQ(sprite->height, 16);
  EXPECT_EQ(sprite->handleX, 8.0f);
  EXPECT_EQ(sprite->handleY, 8.0f);
  MakePoint(410.0f, 300.0f);
  EXPECT_EQ(glowImage.get(), sprite);

  TLinePoint::DrawAll();
  ASSERT_EQ(backend.sprites.size(), 2u);
  ExpectNewPointSquare(backend.sprites[0].quad, 400.0f, 300.0f);  // from (368, 268) to (432, 332)
  ExpectNewPointSquare(backend.sprites[1].quad, 410.0f, 300.0f);
}

// DrawAll leaves alpha and scale at their opening values and the colour as the last
// point set it (or as it was, when there was none).
TEST_F(LinePointTest, DrawAllResetsAlphaAndScaleButLeavesTheLastColour) {
  struct Case {
    const char* what;
    bool withPoints;
    std::uint8_t red, green, blue;
  };
  const Case cases[] = {
      {"no points: the colour set before", false, 1, 2, 3},
      {"two points, the last one leaving: its colour", true, 128, 128, 32},
  };
  for (const Case& c : cases) {
    gfx::SetColor(1, 2, 3);
    gfx::SetAlpha(0.25f);
    gfx::SetScale(2.0f, 3.0f);
    if (c.withPoints) {
      MakePoint(10.0f, 10.0f, 32, 32, 128);
      MakePoint(20.0f, 20.0f, 128, 128, 32).alpha = 0.0f;  // drawn last and leaves
    }
    backend.sprites.clear();
    TLinePoint::DrawAll();
    points.clear();

    const auto& state = gfx::CurrentDrawState();
    EXPECT_EQ(backend.sprites.size(), c.withPoints ? 2u : 0u) << c.what;
    EXPECT_EQ(state.alpha, 1.0f) << c.what;
    EXPECT_EQ(state.scaleX, 1.0f) << c.what;
    EXPECT_EQ(state.scaleY, 1.0f) << c.what;
    EXPECT_EQ(std::tie(state.red, state.green, state.blue), std::tie(c.red, c.green, c.blue)) << c.what;
  }
}

TEST_F(LinePointTest, WithoutASpriteAPointDrawsNothingButKeepsItsSchedule) {
  glowImage.reset();  // and nothing is registered, so it cannot load
  MakePoint(10.0f, 10.0f);
  ASSERT_FALSE(glowImage);
  for (int frame = 1; frame <= 50; ++frame) TLinePoint::DrawAll();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points.front()->alpha, std::ldexp(13.0f, -25));
  TLinePoint::DrawAll();
  EXPECT_TRUE(points.empty());
  EXPECT_TRUE(backend.sprites.empty());
}

}  // namespace
