// The view: how the 800 x 600 scene is fitted into targets of any size, how it scales the
// quads the drawing layer makes, and how the CPU back-end offsets and clips to it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/glow_image.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/null.h"
#include "gfx/graphics.h"

namespace {

using gfx::PixelViewport;

// A 4:3 scene: a wider target is limited by its height and a narrower one by its width, which
// decides where the bars go in the cases below.
constexpr int kSceneWidth = 800, kSceneHeight = 600;

struct FitCase {
  const char* name;
  int targetWidth, targetHeight;
  float scale;
  PixelViewport viewport;
};

TEST(FitView, LargestUniformScaleCentredOnWholePixels) {
  // The smaller of the two side ratios wins: 1920 x 1080 gives min(2.4, 1.8) = 1.8, so 1440 pixels
  // of width and (1920 - 1440) / 2 = 240 on the left. Fractions go to whole pixels: at 1000 x 400
  // the width 533.33 becomes 533 and the left bar 233.5 becomes 233. At 1 x 1000 the height 0.75
  // becomes 1, with 499 pixels above it.
  const FitCase cases[] = {
      {"same size", 800, 600, 1.0f, {0, 0, 800, 600}},
      {"twice", 1600, 1200, 2.0f, {0, 0, 1600, 1200}},
      {"wide screen: bars left and right", 1920, 1080, 1.8f, {240, 0, 1440, 1080}},
      {"4k", 3840, 2160, 3.6f, {480, 0, 2880, 2160}},
      {"odd aspect, scene a fractional width", 1000, 400, 400.0f / 600.0f, {233, 0, 533, 400}},
      {"portrait: bars above and below", 640, 1136, 0.8f, {0, 328, 640, 480}},
      {"tall 5:4", 1280, 1024, 1.6f, {0, 32, 1280, 960}},
      {"preview", 200, 150, 0.25f, {0, 0, 200, 150}},
      {"odd bar splits one pixel short on the left", 801, 600, 1.0f, {0, 0, 800, 600}},
      {"one pixel", 1, 1, 1.0f / 800.0f, {0, 0, 1, 1}},
      {"a line: never an empty viewport", 1, 1000, 1.0f / 800.0f, {0, 499, 1, 1}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const gfx::View view = gfx::FitView(kSceneWidth, kSceneHeight, c.targetWidth, c.targetHeight);
    EXPECT_FLOAT_EQ(view.scale, c.scale);
    EXPECT_EQ(view.viewport, c.viewport);
  }
}

TEST(FitView, NoTargetGivesTheIdentity) {
  // A zero on either side or a negative size counts as no target.
  for (const auto& [w, h] : {std::pair{0, 600}, std::pair{800, 0}, std::pair{-5, 600}}) {
    const gfx::View view = gfx::FitView(kSceneWidth, kSceneHeight, w, h);
    EXPECT_EQ(view.scale, 1.0f);
    EXPECT_EQ(view.viewport, PixelViewport{});
  }
}

// The drawing layer's quads under a view, on a back-end that only records them.
class ViewQuadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGlowSprite();
    image_ = gfx::LoadImageResource("blend.png");
    ASSERT_TRUE(image_);
    // With the handle in the middle, the position passed to DrawImage is the centre of the quad,
    // which the expected corners below rely on.
    gfx::CentreHandle(*image_);
    gfx::SetRenderBackend(&backend_);
  }
  // The back-end is a member of the fixture, so it must be uninstalled before the fixture is
  // destroyed.
  void TearDown() override { gfx::SetRenderBackend(nullptr); }

  // Sets only the scale; view, colour and alpha stay as the test left them.
  gfx::SpriteQuad DrawAt(float x, float y, float size) {
    gfx::SetScale(size, size);
    gfx::DrawImage(*image_, x, y);
    return backend_.lastQuad;
  }

  gfx::NullBackend backend_;
  gfx::ImageRef image_;
};

TEST_F(ViewQuadTest, ScaleOneGivesTheUnscaledQuadToTheBit) {
  const float points[][3] = {{123.456f, 78.9012f, 3.99f}, {0.1f, 599.9f, 3.51f}, {-31.3f, 811.7f, 4.0f}};
  for (const auto& p : points) {
    gfx::SetView(gfx::View{});
    const gfx::SpriteQuad plain = DrawAt(p[0], p[1], p[2]);
    gfx::SetView(gfx::FitView(kSceneWidth, kSceneHeight, 800, 600));
    const gfx::SpriteQuad viewed = DrawAt(p[0], p[1], p[2]);
    // Compares bytes, since EXPECT_FLOAT_EQ would let a last-bit rounding difference through.
    EXPECT_EQ(std::memcmp(&plain, &viewed, sizeof plain), 0) << "point " << p[0] << ", " << p[1];
  }
}

TEST_F(ViewQuadTest, PositionsAndSizesScaleTogetherTintDoesNot) {
  gfx::SetColor(32, 128, 96);
  gfx::SetAlpha(0.5f);
  gfx::SetView(gfx::View{2.0f, {0, 0, 1600, 1200}});
  const gfx::SpriteQuad quad = DrawAt(100.25f, 300.5f, 4.0f);
  // The 16 x 16 sprite at size 4, doubled: 128 x 128 about (200.5, 601).
  EXPECT_FLOAT_EQ(quad.x0, 200.5f - 64.0f);
  EXPECT_FLOAT_EQ(quad.x1, 200.5f + 64.0f);
  EXPECT_FLOAT_EQ(quad.y0, 601.0f - 64.0f);
  EXPECT_FLOAT_EQ(quad.y1, 601.0f + 64.0f);
  EXPECT_EQ(quad.red, 32);
  EXPECT_EQ(quad.green, 128);
  EXPECT_EQ(quad.blue, 96);
  // 0.5 x 255 = 127.5, with the fraction dropped.
  EXPECT_EQ(quad.alpha, 127);
}

TEST_F(ViewQuadTest, ANewBackEndBringsBackScaleOne) {
  gfx::SetView(gfx::View{3.0f, {0, 0, 2400, 1800}});
  // Installing the same back-end again is enough to reset the view.
  gfx::SetRenderBackend(&backend_);
  EXPECT_EQ(gfx::CurrentView().scale, 1.0f);
  // 100 - 16 / 2 = 92; a scale of 3 left over would give 300 - 24 = 276.
  EXPECT_FLOAT_EQ(DrawAt(100.0f, 100.0f, 1.0f).x0, 92.0f);
}

// A sprite drawn into a viewport lands on exactly the pixels it would cover in a frame
// of the viewport's own size, shifted by the viewport's corner; nothing outside changes.
TEST(CpuViewport, OffsetsByWholePixelsAndClipsAtItsEdges) {
  RegisterGlowSprite();
  gfx::ImageRef sprite = gfx::LoadImageResource("blend.png");
  ASSERT_TRUE(sprite);
  gfx::CentreHandle(*sprite);
  // Ends at column 766 and row 400, so the 1000 x 420 frame has a margin on all four sides where
  // spilled pixels would show.
  const PixelViewport viewport{233, 17, 533, 383};
  // Points by the viewport's corners and edges, so that sprites spill over every edge.
  const float points[][2] = {{2.0f, 3.0f}, {530.7f, 1.2f}, {0.3f, 381.9f}, {531.5f, 380.25f}, {260.0f, 190.0f}};

  // Draws the same sprites at the same coordinates either into a frame of their own (`view` null)
  // or through a viewport. The view is set after the back-end, because installing one resets it.
  auto render = [&](int width, int height, const PixelViewport* view, gfx::raster::Kernel kernel) {
    auto backend = gfx::CreateCpuBackendWithKernel(width, height, kernel);
    EXPECT_TRUE(backend);
    gfx::SetRenderBackend(backend.get());
    gfx::SetBlend(gfx::BlendMode::Additive);
    if (view != nullptr) gfx::SetView(gfx::View{1.0f, *view});
    gfx::ClearScreen();
    gfx::SetScale(4.0f, 4.0f);
    gfx::SetColor(128, 32, 128);
    for (const auto& p : points) gfx::DrawImage(*sprite, p[0], p[1]);
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    EXPECT_TRUE(backend->ReadPixels(rgb, w, h));
    // The back-end dies with this call, so it is uninstalled first.
    gfx::SetRenderBackend(nullptr);
    return rgb;
  };

  for (gfx::raster::Kernel kernel : {gfx::raster::Kernel::Scalar, gfx::raster::Kernel::Sse2, gfx::raster::Kernel::Avx2,
                                     gfx::raster::Kernel::Avx512, gfx::raster::Kernel::WasmSimd}) {
    if (!gfx::raster::KernelAvailable(kernel)) continue;
    SCOPED_TRACE(gfx::raster::KernelName(kernel));
    // The reference comes from the same kernel, so the comparison can be exact.
    const auto alone = render(viewport.width, viewport.height, nullptr, kernel);
    const auto inside = render(1000, 420, &viewport, kernel);
    int lit = 0;
    for (int y = 0; y < 420; ++y) {
      for (int x = 0; x < 1000; ++x) {
        // Frame to viewport coordinates: pixel (233, 17) is (0, 0) of the lone frame, and column
        // 766 gives 533, the first one outside.
        const int vx = x - viewport.left, vy = y - viewport.top;
        const bool in = vx >= 0 && vx < viewport.width && vy >= 0 && vy < viewport.height;
        for (int c = 0; c < 3; ++c) {
          const int got = inside[(static_cast<std::size_t>(y) * 1000 + x) * 3 + c];
          const int want = in ? alone[(static_cast<std::size_t>(vy) * viewport.width + vx) * 3 + c] : 0;
          ASSERT_EQ(got, want) << "pixel " << x << ", " << y << " channel " << c;
          lit += got != 0;
        }
      }
    }
    // Counts non-zero channel values, not pixels; without it two entirely black pictures would
    // pass.
    EXPECT_GT(lit, 5 * 1000);  // every sprite drew something
  }
}

}  // namespace
