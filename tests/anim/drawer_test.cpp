// Curve walkers: sampling, point spacing, segment changes and their random draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "anim/drawer.h"
#include "anim/line_point.h"
#include "anim/random.h"
#include "tests/anim/anim_fixture.h"

namespace {

using lumora_test::AnimTest;
using lumora_test::ScriptedRandom;
using Request = ScriptedRandom::Request;

// The three draws of one segment change, in their order: endX, endY, k.
const std::vector<Request> kSegmentRequests = {{100, 700}, {100, 500}, {200, 350}};

// Control points are products of a drawn distance and a unit direction: near, not exact.
constexpr float kControlRounding = 1e-3f;

const TLinePoint& Newest() { return *points.back(); }

// A test name from labelled numbers: {{"End", 100}, {"x", 500}} gives "End100x500".
// (Built by appending: GCC 12 warns, wrongly, of overlapping copies in "K" + string.)
std::string CaseName(std::initializer_list<std::pair<const char*, std::int32_t>> parts) {
  std::string name;
  for (const auto& [label, value] : parts) name.append(label).append(std::to_string(value));
  return name;
}

float Distance(float ax, float ay, float bx, float by) {
  return static_cast<float>(std::hypot(static_cast<double>(ax) - bx, static_cast<double>(ay) - by));
}

// Puts a walker on the straight segment (0,0) -> (100,0) -> (200,0), whose sample at
// step s lies at x = s (exactly so at step 100).
void PutOnStraightSegment(TDrawer& walker, std::int32_t step, float lastX, float lastY) {
  walker.startX = 0.0f;
  walker.startY = 0.0f;
  walker.controlX = 100.0f;
  walker.controlY = 0.0f;
  walker.endX = 200.0f;
  walker.endY = 0.0f;
  walker.step = step;
  walker.lastX = lastX;
  walker.lastY = lastY;
}

using DrawerTest = AnimTest;

class FreshWalkerTest : public AnimTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(FreshWalkerTest, FirstUpdateDropsTheFarPointAndHeadsRightAndDown) {
  const std::int32_t k = GetParam();
  ScriptedRandom random{250, 150, k};
  TDrawer walker(random);
  walker.SetColor(32, 32, 128);
  walker.Update();

  // One sample at t = 5.005 on the initial segment, far outside the window.
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(Newest().x, 0x1.392016p+13f);  // 10020.0107
  EXPECT_EQ(Newest().y, 0x1.6324eap+13f);  // 11364.6143
  EXPECT_NEAR(Newest().x, 10020.0107, 0.00005);
  EXPECT_NEAR(Newest().y, 11364.6143, 0.00005);
  EXPECT_EQ(Newest().alpha, 1.0f);
  EXPECT_EQ(Newest().size, 4.0f);
  EXPECT_EQ(Newest().red, 32);
  EXPECT_EQ(Newest().green, 32);
  EXPECT_EQ(Newest().blue, 128);
  EXPECT_EQ(walker.lastX, Newest().x);
  EXPECT_EQ(walker.lastY, Newest().y);

  EXPECT_EQ(walker.step, 0);
  EXPECT_EQ(walker.startX, 400.0f);
  EXPECT_EQ(walker.startY, 300.0f);
  EXPECT_EQ(walker.endX, 250.0f);
  EXPECT_EQ(walker.endY, 150.0f);
  EXPECT_NEAR(walker.controlX, 400.0f + 0.8f * static_cast<float>(k), kControlRounding);
  EXPECT_NEAR(walker.controlY, 300.0f + 0.6f * static_cast<float>(k), kControlRounding);
  EXPECT_EQ(random.requests, kSegmentRequests);
}

INSTANTIATE_TEST_SUITE_P(Distances, FreshWalkerTest, ::testing::Values(200, 273, 350),
                         [](const auto& test) { return CaseName({{"K", test.param}}); });

TEST_F(DrawerTest, FirstVisiblePointLiesNextToTheCentreForEveryDraw) {
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (std::int32_t endX : {100, 700}) {
    for (std::int32_t endY : {100, 500}) {
      for (std::int32_t k = 200; k <= 350; ++k) {
        ScriptedRandom random{endX, endY, k};
        TDrawer walker(random);
        walker.Update();
        walker.Update();
        ASSERT_EQ(walker.step, 1);
        ASSERT_LT(Distance(Newest().x, Newest().y, 400.0f, 300.0f), 3.5f);
        minX = std::min(minX, Newest().x);
        maxX = std::max(maxX, Newest().x);
        minY = std::min(minY, Newest().y);
        maxY = std::max(maxY, Newest().y);
      }
    }
  }
  // Inside x 401.58 to 402.80 and y 301.18 to 302.10, and reaching to within 0.01 of
  // each bound (which are rounded outwards to two decimals).
  EXPECT_GE(minX, 401.58f);
  EXPECT_LE(maxX, 402.80f);
  EXPECT_GE(minY, 301.18f);
  EXPECT_LE(maxY, 302.10f);
  EXPECT_LT(minX, 401.59f);
  EXPECT_GT(maxX, 402.79f);
  EXPECT_LT(minY, 301.19f);
  EXPECT_GT(maxY, 302.09f);
}

TEST_F(DrawerTest, ScriptedFirstSegmentDropsItsPointsWhereExpected) {
  ScriptedRandom random{700, 500, 200};
  TDrawer walker(random);
  walker.Update();
  EXPECT_EQ(walker.controlX, 560.0f);
  EXPECT_EQ(walker.controlY, 420.0f);

  struct Expected {
    std::int32_t step;
    float x, y;
  };
  // Printed to two decimals; the last bits may differ with wider arithmetic.
  constexpr Expected kDrops[] = {{1, 401.60f, 301.20f},
                                 {5, 407.99f, 305.98f},
                                 {9, 414.36f, 310.72f},
                                 {13, 420.72f, 315.43f},
                                 {17, 427.06f, 320.11f}};
  for (const auto& expected : kDrops) {
    walker.Update();
    EXPECT_EQ(walker.step, expected.step);
    EXPECT_NEAR(Newest().x, expected.x, 0.005f) << "step " << expected.step;
    EXPECT_NEAR(Newest().y, expected.y, 0.005f) << "step " << expected.step;
    EXPECT_EQ(walker.lastX, Newest().x);
    EXPECT_EQ(walker.lastY, Newest().y);
  }
  EXPECT_EQ(points.size(), 6u);
  EXPECT_EQ(random.requests.size(), 3u);  // no draws within a segment
}

// Where the walker stops when the sample at step 100, x = 100, is about 7 px away.
struct SpacingCase {
  const char* name;
  float lastX, lastY;
  std::int32_t droppedAtStep;
  friend void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.name; }
};

class SpacingTest : public AnimTest, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(SpacingTest, OnlyASampleMoreThanSevenPixelsAwayStopsTheAdvance) {
  ScriptedRandom random;
  TDrawer walker(random);
  PutOnStraightSegment(walker, 99, GetParam().lastX, GetParam().lastY);
  walker.Update();
  EXPECT_EQ(walker.step, GetParam().droppedAtStep);
  EXPECT_NEAR(Newest().x, static_cast<float>(GetParam().droppedAtStep), 1e-3f);
  EXPECT_EQ(points.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    NearSevenPixels, SpacingTest,
    ::testing::Values(SpacingCase{"ExactlySeven", 93.0f, 0.0f, 101},
                      // 49 + 2^-24 in exact arithmetic, 49.0f once rounded: still passed over.
                      SpacingCase{"SevenOnceRoundedToFloat", 93.0f, 0x1p-12f, 101},
                      SpacingCase{"JustOverSeven", std::nextafter(93.0f, 0.0f), 0.0f, 100}),
    [](const auto& test) { return std::string(test.param.name); });

// The segment ends while the last point is closer than 7 px.
struct ShortEndCase {
  const char* name;
  std::int32_t step;
  float lastX;
  friend void PrintTo(const ShortEndCase& c, std::ostream* os) { *os << c.name; }
};

class ShortEndTest : public AnimTest, public ::testing::WithParamInterface<ShortEndCase> {};

TEST_P(ShortEndTest, EndPointIsDroppedAndTheNextSegmentBeginsInTheSameCall) {
  ScriptedRandom random{321, 234, 250};
  TDrawer walker(random);
  PutOnStraightSegment(walker, GetParam().step, GetParam().lastX, 0.0f);
  walker.Update();

  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(Newest().x, 200.0f);
  EXPECT_EQ(Newest().y, 0.0f);
  EXPECT_EQ(walker.step, 0);
  EXPECT_EQ(walker.startX, 200.0f);
  EXPECT_EQ(walker.startY, 0.0f);
  EXPECT_EQ(walker.endX, 321.0f);
  EXPECT_EQ(walker.endY, 234.0f);
  // The path goes on in the direction it had: away from the old control point.
  EXPECT_NEAR(walker.controlX, 450.0f, kControlRounding);
  EXPECT_NEAR(walker.controlY, 0.0f, kControlRounding);
  EXPECT_EQ(random.requests, kSegmentRequests);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ShortEndTest,
    ::testing::Values(ShortEndCase{"LastSampleHalfAPixelAway", 199, 199.5f},
                      ShortEndCase{"SevenSamplesOnTheLastPoint", 193, 200.0f}),
    [](const auto& test) { return std::string(test.param.name); });

// The extreme draws reach the walker unchanged.
struct BoundsCase {
  std::int32_t endX, endY, k;
};

class DrawBoundsTest : public AnimTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(DrawBoundsTest, ExtremeDrawsGiveExtremeEndsAndControlDistances) {
  const BoundsCase c = GetParam();
  ScriptedRandom random{c.endX, c.endY, c.k};
  TDrawer walker(random);
  walker.Update();
  EXPECT_EQ(walker.endX, static_cast<float>(c.endX));
  EXPECT_EQ(walker.endY, static_cast<float>(c.endY));
  EXPECT_NEAR(Distance(walker.controlX, walker.controlY, walker.startX, walker.startY), static_cast<float>(c.k),
              kControlRounding);
}

INSTANTIATE_TEST_SUITE_P(Bounds, DrawBoundsTest,
                         ::testing::Values(BoundsCase{100, 100, 200}, BoundsCase{700, 500, 350}),
                         [](const auto& test) {
                           const BoundsCase& c = test.param;
                           return CaseName({{"End", c.endX}, {"x", c.endY}, {"K", c.k}});
                         });

// The platform generator behind a recorder, as the program uses it.
class RecordedParkMiller final : public RandomSource {
 public:
  explicit RecordedParkMiller(std::uint32_t seed) { generator_.Seed(seed); }
  std::vector<Request> requests;
  std::vector<std::int32_t> values;
  std::int32_t Range(std::int32_t low, std::int32_t high) override {
    requests.push_back({low, high});
    values.push_back(generator_.Range(low, high));
    return values.back();
  }

 private:
  ParkMiller generator_;
};

TEST_F(DrawerTest, ManySegmentChangesReachEveryBoundAndKeepTheDirectionThroughTheJoin) {
  constexpr int kChanges = 20000;
  RecordedParkMiller random(12345u);
  TDrawer walker(random);
  std::int32_t low[3] = {1000, 1000, 1000}, high[3] = {0, 0, 0};
  for (int change = 0; change < kChanges; ++change) {
    const float oldControlX = walker.controlX, oldControlY = walker.controlY;
    walker.step = 199;  // the next sample is the segment's end
    walker.Update();
    ASSERT_EQ(random.requests.size(), 3u * (change + 1));
    const std::size_t first = random.requests.size() - 3;
    for (std::size_t i = 0; i < 3; ++i) {
      ASSERT_EQ(random.requests[first + i], kSegmentRequests[i]);
      low[i] = std::min(low[i], random.values[first + i]);
      high[i] = std::max(high[i], random.values[first + i]);
    }
    ASSERT_EQ(walker.step, 0);
    ASSERT_EQ(walker.endX, static_cast<float>(random.values[first]));
    ASSERT_EQ(walker.endY, static_cast<float>(random.values[first + 1]));
    const float k = static_cast<float>(random.values[first + 2]);
    const float backX = oldControlX - walker.startX, backY = oldControlY - walker.startY;
    const float aheadX = walker.controlX - walker.startX, aheadY = walker.controlY - walker.startY;
    ASSERT_NEAR(Distance(aheadX, aheadY, 0.0f, 0.0f), k, kControlRounding) << "change " << change;
    if (backX != 0.0f || backY != 0.0f) {
      // The new control point lies straight on from the old one, beyond the join.
      const float cosine = (backX * aheadX + backY * aheadY) / (Distance(backX, backY, 0, 0) * k);
      ASSERT_NEAR(cosine, -1.0f, 1e-5f) << "change " << change;
    }
    points.clear();
  }
  EXPECT_EQ(low[0], 100);
  EXPECT_EQ(high[0], 700);
  EXPECT_EQ(low[1], 100);
  EXPECT_EQ(high[1], 500);
  EXPECT_EQ(low[2], 200);
  EXPECT_EQ(high[2], 350);
}

TEST_F(DrawerTest, SegmentEndingAtItsOwnStartIsTravelledOutAndBack) {
  ScriptedRandom random{400, 300, 200, 250, 250, 300};
  TDrawer walker(random);
  walker.Update();  // the first real segment runs from (400, 300) back to (400, 300)
  ASSERT_EQ(walker.startX, walker.endX);
  ASSERT_EQ(walker.startY, walker.endY);
  points.clear();

  float farthest = 0.0f;
  int calls = 0;
  do {
    walker.Update();
    ++calls;
    ASSERT_EQ(points.size(), static_cast<std::size_t>(calls));
    farthest = std::max(farthest, Distance(Newest().x, Newest().y, 400.0f, 300.0f));
  } while (walker.step != 0 && calls < 1000);

  // It turns at (480, 360), 100 px out, and drops its end on the start.
  EXPECT_GT(farthest, 93.0f);
  EXPECT_LE(farthest, 100.0f);
  EXPECT_GT(calls, 25);
  EXPECT_EQ(Newest().x, 400.0f);
  EXPECT_EQ(Newest().y, 300.0f);
  // Arriving from (560, 420), it leaves towards the upper left.
  EXPECT_NEAR(walker.controlX, 400.0f - 0.8f * 300.0f, kControlRounding);
  EXPECT_NEAR(walker.controlY, 300.0f - 0.6f * 300.0f, kControlRounding);
}

bool Finite(const TDrawer& w) {
  for (float v : {w.startX, w.startY, w.controlX, w.controlY, w.endX, w.endY, w.lastX, w.lastY}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

TEST_F(DrawerTest, ControlPointOnTheEndPointKeepsTheDirectionOfTravel) {
  // k = 200 puts the first control point on (560, 420); the end point is forced onto it,
  // so the segment is a straight run and its join has no tangent to follow.
  ScriptedRandom random{560, 420, 200, 300, 200, 250, 650, 450, 300};
  TDrawer walker(random);
  walker.Update();
  ASSERT_EQ(walker.controlX, walker.endX);
  ASSERT_EQ(walker.controlY, walker.endY);

  int calls = 0;
  while (random.requests.size() < 6 && calls < 1000) {
    const std::size_t before = points.size();
    walker.Update();
    ++calls;
    ASSERT_EQ(points.size(), before + 1);
    ASSERT_TRUE(Finite(walker));
  }
  // At the join (560, 420) it goes on along the run from (400, 300): direction (0.8, 0.6).
  EXPECT_EQ(walker.startX, 560.0f);
  EXPECT_EQ(walker.startY, 420.0f);
  EXPECT_NEAR(walker.controlX, 560.0f + 0.8f * 250.0f, kControlRounding);
  EXPECT_NEAR(walker.controlY, 420.0f + 0.6f * 250.0f, kControlRounding);

  // And it goes on dropping one point a call through the following segments.
  while (random.requests.size() < 9 && calls < 2000) {
    const std::size_t before = points.size();
    walker.Update();
    ++calls;
    ASSERT_EQ(points.size(), before + 1);
    ASSERT_TRUE(Finite(walker));
  }
  EXPECT_EQ(random.requests.size(), 9u);
  EXPECT_EQ(random.Remaining(), 0u);
}

TEST_F(DrawerTest, SegmentShrunkToOnePointHeadsRight) {
  // No walker reaches this state; it checks that the last resort stays finite.
  ScriptedRandom random{300, 300, 210};
  TDrawer walker(random);
  walker.startX = walker.controlX = walker.endX = 300.0f;
  walker.startY = walker.controlY = walker.endY = 300.0f;
  walker.step = 199;
  walker.Update();
  EXPECT_EQ(Newest().x, 300.0f);
  EXPECT_EQ(Newest().y, 300.0f);
  EXPECT_EQ(walker.controlX, 510.0f);
  EXPECT_EQ(walker.controlY, 300.0f);
  EXPECT_TRUE(Finite(walker));
}

}  // namespace
