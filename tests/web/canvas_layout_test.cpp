// The page's canvas in any viewport: the largest 4:3 area, centred on whole physical
// pixels, with a backing store of one pixel per physical pixel up to the cap.
#include "web/canvas_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Feeds viewports, given as width, height and pixel ratio, to FitCanvas and checks the layout that
// comes back. Fixed tables pin exact results and the inputs that yield no canvas, then a sweep
// checks general properties where no exact answer is listed. Position and size are in the
// viewport's own units, so multiplying them by the ratio gives physical pixels; the backing size
// is already in pixels.
TEST(CanvasLayout, KnownViewportsGiveTheirLayout) {
  struct Case {
    const char* what;
    Viewport viewport;
    CanvasLayout layout;
  };
  // Rounding goes down. At 900 x 700 the spare 25 rows give top 12, not 12.5. The phone has 1125 x
  // 2436 physical pixels, so the height 843.75 becomes 843, which is 281 at ratio 3.
  const Case cases[] = {
      {"the scene's own size", {800, 600, 1}, {0, 0, 800, 600, 800, 600}},
      {"wider than 4:3: bars left and right", {1000, 600, 1}, {100, 0, 800, 600, 800, 600}},
      {"taller than 4:3: bars above and below", {900, 700, 1}, {0, 12, 900, 675, 900, 675}},
      {"ratio 1.5: corner and size on whole pixels", {640, 400, 1.5}, {80.0 / 1.5, 0, 800.0 / 1.5, 400, 800, 600}},
      {"ratio 2, under the cap", {500, 400, 2}, {0, 12.5, 500, 375, 1000, 750}},
      {"a phone in portrait at ratio 3: capped", {375, 812, 3}, {0, 796.0 / 3, 375, 281, 1024, 767}},
      {"a 4K laptop at ratio 2: capped", {1920, 1080, 2}, {240, 0, 1440, 1080, 1024, 768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CanvasLayout got = FitCanvas(c.viewport);
    EXPECT_DOUBLE_EQ(got.left, c.layout.left);
    EXPECT_DOUBLE_EQ(got.top, c.layout.top);
    EXPECT_DOUBLE_EQ(got.width, c.layout.width);
    EXPECT_DOUBLE_EQ(got.height, c.layout.height);
    EXPECT_EQ(got.backingWidth, c.layout.backingWidth);
    EXPECT_EQ(got.backingHeight, c.layout.backingHeight);
  }
}

TEST(CanvasLayout, NoAreaOrNoRatioGivesNoCanvas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // The last entry is positive and finite, yet a width of 1 leaves a height of 0.75, which rounds
  // down to nothing.
  const Viewport cases[] = {{0, 600, 1},   {800, 0, 1},   {-800, 600, 1}, {800, 600, 0}, {800, 600, -2},
                            {800, 600, nan}, {nan, 600, 1}, {800, 600, infinity}, {1, 1, 1}};
  for (const Viewport& v : cases) {
    SCOPED_TRACE(testing::Message() << v.width << " x " << v.height << " at " << v.pixelRatio);
    EXPECT_EQ(FitCanvas(v), CanvasLayout{});
  }
}

// Across many viewports and ratios: inside the viewport, centred within a pixel, 4:3
// within a pixel, touching two opposite edges, the backing one pixel per physical pixel
// or, past the cap, no larger than it and still 4:3.
TEST(CanvasLayout, EveryViewportGivesTheLargestCentredFourByThree) {
  constexpr std::int64_t kCap = 1000000;
  for (const double ratio : {1.0, 1.25, 1.5, 2.0, 2.625, 3.0}) {
    for (int width = 120; width <= 2600; width += 97) {
      for (int height = 90; height <= 1700; height += 83) {
        SCOPED_TRACE(testing::Message() << width << " x " << height << " at " << ratio);
        const CanvasLayout got = FitCanvas({double(width), double(height), ratio}, kCap);
        // A part of a physical pixel at the far edge cannot be used: 217 at ratio 1.25 is 271.25,
        // so 271 count.
        const double screenWidth = std::floor(width * ratio + 1e-6), screenHeight = std::floor(height * ratio + 1e-6);
        const double pixelsWide = got.width * ratio, pixelsHigh = got.height * ratio;
        ASSERT_NEAR(pixelsWide, std::round(pixelsWide), 1e-6);
        ASSERT_NEAR(got.left * ratio, std::round(got.left * ratio), 1e-6);
        ASSERT_LE(got.left * ratio + pixelsWide, screenWidth + 1e-6);
        ASSERT_LE(got.top * ratio + pixelsHigh, screenHeight + 1e-6);
        // An odd number of spare pixels cannot be halved, so the corner may sit half a pixel off
        // centre.
        ASSERT_LE(std::abs((screenWidth - pixelsWide) / 2 - got.left * ratio), 0.5 + 1e-6);
        ASSERT_LE(std::abs((screenHeight - pixelsHigh) / 2 - got.top * ratio), 0.5 + 1e-6);
        // Cutting the height by less than one pixel shifts this difference by less than 4; 1125 x
        // 843 gives 3375 - 3372 = 3.
        ASSERT_LE(std::abs(pixelsWide * 3 - pixelsHigh * 4), 4.0);
        ASSERT_TRUE(pixelsWide >= screenWidth - 1 || pixelsHigh >= screenHeight - 1);
        const double area = std::round(pixelsWide) * std::round(pixelsHigh);
        if (area <= kCap) {
          ASSERT_EQ(got.backingWidth, std::lround(pixelsWide));
          ASSERT_EQ(got.backingHeight, std::lround(pixelsHigh));
        } else {
          ASSERT_LE(std::int64_t{got.backingWidth} * got.backingHeight, kCap);
          // Guards against shrinking too far: one more pixel on both sides must reach the cap. For
          // an exact 4:3 area, 1154 x 866 is 999364 and 1155 x 867 is 1001385.
          ASSERT_GE(std::int64_t{got.backingWidth + 1} * (got.backingHeight + 1), kCap);
          // Twice the margin above, because both sides are rounded again from an area that was
          // already rounded.
          ASSERT_LE(std::abs(got.backingWidth * 3.0 - got.backingHeight * 4.0), 8.0);
        }
      }
    }
  }
}

}  // namespace
