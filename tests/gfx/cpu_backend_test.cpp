// The CPU back-end against hand-computed cases and the double-precision reference:
// coverage, sampling at texel centres and edges, saturation, clipping, every kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <limits>
#include <random>
#include <vector>

#include "assets/glow_image.h"
#include "gfx/backends/cpu.h"
#include "gfx/graphics.h"
#include "gfx/raster/reference_raster.h"
#include "tests/gfx/cpu_fixtures.h"

namespace {

using gfx::BlendMode;
using Kernel = gfx::raster::Kernel;
using gfx::Image;
using gfx::RenderBackend;
using gfx::SpriteQuad;

constexpr int kWidth = 800, kHeight = 600;

// A 16 x 16 image with the handle at its centre; `alphaAt` gives each texel's alpha.
template <typename AlphaFn>
Image MakeImage(AlphaFn alphaAt, int size = 16) {
  Image image;
  image.width = image.height = size;
  image.pitch = size * 4;
  image.pixels.assign(static_cast<std::size_t>(size) * size * 4, 255);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) image.pixels[(y * size + x) * 4 + 3] = alphaAt(x, y);
  }
  gfx::CentreHandle(image);
  return image;
}
Image OpaqueImage() {
  return MakeImage([](int, int) { return std::uint8_t{255}; });
}

// The back-end's read-back, which must succeed at width x height.
std::vector<std::uint8_t> ReadBack(gfx::RenderBackend& backend, int width = kWidth, int height = kHeight) {
  std::vector<std::uint8_t> rgb;
  int w = 0, h = 0;
  EXPECT_TRUE(backend.ReadPixels(rgb, w, h));
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  return rgb;
}

// A back-end attached to the drawing layer, additive, for the length of a test.
class CpuBackendTest : public ::testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override { Attach(GetParam()); }
  void TearDown() override { gfx::SetRenderBackend(nullptr); }

  void Attach(Kernel kernel, int width = kWidth, int height = kHeight) {
    backend_ = gfx::CreateCpuBackendWithKernel(width, height, kernel);
    ASSERT_TRUE(backend_);
    width_ = width;
    height_ = height;
    gfx::SetRenderBackend(backend_.get());
    gfx::SetBlend(BlendMode::Additive);
  }

  std::vector<std::uint8_t> Pixels() { return ReadBack(*backend_, width_, height_); }
  // Channel c (0 red, 1 green, 2 blue) of pixel (x, y) of a read-back.
  int At(const std::vector<std::uint8_t>& rgb, int x, int y, int c = 0) const {
    return rgb[(static_cast<std::size_t>(y) * width_ + x) * 3 + c];
  }

  void Draw(Image& image, float x, float y, float scale, int red = 255, int green = 255, int blue = 255,
            float alpha = 1.0f) {
    gfx::SetScale(scale, scale);
    gfx::SetColor(red, green, blue);
    gfx::SetAlpha(alpha);
    gfx::DrawImage(image, x, y);
  }

  std::unique_ptr<RenderBackend> backend_;
  int width_ = kWidth;
  int height_ = kHeight;
};

// --- Coverage: which pixels a 64 x 64 square covers, edges included -----------------

struct CoverageCase {
  float x, y;                          // the point; the square is (x - 32, y - 32) .. (x + 32, y + 32)
  int firstColumn, lastColumn, firstRow, lastRow;
};

// Corners snap to 1/256 pixel; then columns with x0 <= centre < x1 and rows with
// y0 < centre <= y1 are covered, as on the GPU back-end.
TEST_P(CpuBackendTest, SquareCoversPixelsWhoseCentresLieInsideAfterSnapping) {
  constexpr float kStep = 1.0f / 256;
  const CoverageCase cases[] = {
      {100.0f, 200.0f, 68, 131, 168, 231},    // edges on pixel boundaries
      {100.5f, 200.5f, 68, 131, 169, 232},    // edges through centres: left and bottom in, right and top out
      {100.25f, 200.75f, 68, 131, 169, 232},  // centres a quarter pixel inside the left and bottom edges
      {100.75f, 200.25f, 69, 132, 168, 231},
      {100.5f + kStep / 4, 200.5f + kStep / 4, 68, 131, 169, 232},      // snaps onto the centres
      {100.5f + kStep * 3 / 4, 200.5f + kStep * 3 / 4, 69, 132, 169, 232},  // snaps past them
      {100.5f - kStep * 3 / 4, 200.5f - kStep * 3 / 4, 68, 131, 168, 231},  // snaps before them
  };
  Image opaque = OpaqueImage();
  for (const CoverageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "point " << c.x << ", " << c.y);
    backend_->Clear(0, 0, 0);
    Draw(opaque, c.x, c.y, 4.0f);
    const auto rgb = Pixels();
    int count = 0;
    for (int y = c.firstRow - 2; y <= c.lastRow + 2; ++y) {
      for (int x = c.firstColumn - 2; x <= c.lastColumn + 2; ++x) {
        const bool inside = x >= c.firstColumn && x <= c.lastColumn && y >= c.firstRow && y <= c.lastRow;
        ASSERT_EQ(At(rgb, x, y), inside ? 255 : 0) << "pixel " << x << ", " << y;
        count += inside;
      }
    }
    EXPECT_EQ(count, 64 * 64);
  }
}

// --- Sampling ---------------------------------------------------------------------------

TEST_P(CpuBackendTest, UnscaledSpriteOnWholePixelsReproducesEveryTexelExactly) {
  Image sprite = GlowSprite();
  Draw(sprite, 8.0f, 8.0f, 1.0f);  // pixel (i, j) samples texel (i, j) at its centre
  const auto rgb = Pixels();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int alpha = sprite.pixels[(y * 16 + x) * 4 + 3];
      for (int c = 0; c < 3; ++c) ASSERT_EQ(At(rgb, x, y, c), alpha) << x << ", " << y;
    }
  }
  EXPECT_EQ(At(rgb, 15, 8), 13);
  EXPECT_EQ(At(rgb, 8, 8), 245);
  EXPECT_EQ(At(rgb, 16, 8), 0);  // outside the square
}

TEST_P(CpuBackendTest, RightAndBottomEdgesClampToTheLastTexelNeverWrap) {
  Image sprite = GlowSprite();
  // Square (0.5, 0.5) .. (64.5, 64.5): pixel 4k + 2 samples texel k at its centre, and the
  // last column and row lie beyond the last texel centre.
  Draw(sprite, 32.5f, 32.5f, 4.0f);
  const auto rgb = Pixels();
  const int row8 = 4 * 8 + 2;
  EXPECT_EQ(At(rgb, 62, row8), 13);  // texel (15, 8)'s centre
  EXPECT_EQ(At(rgb, 63, row8), 13);  // past it: column 15 alone, no blend with column 0
  EXPECT_EQ(At(rgb, 4 * 8 + 2, row8), 245);
  EXPECT_EQ(At(rgb, 0, row8), 0);    // before texel 0's centre: column 0 alone

  // Vertically, with only the bottom texel row opaque: the last pixel row lies past its
  // centre and must stay 255 (wrapping would blend in row 0 and give 191), and the first
  // pixel row must stay 0 (wrapping would give 64).
  Image bottomRow = MakeImage([](int, int y) { return std::uint8_t(y == 15 ? 255 : 0); });
  backend_->Clear(0, 0, 0);
  Draw(bottomRow, 32.5f, 32.5f, 4.0f);
  const auto rows = Pixels();
  EXPECT_EQ(At(rows, 30, 63), 255);
  EXPECT_EQ(At(rows, 30, 62), 255);  // texel row 15's centre
  EXPECT_EQ(At(rows, 30, 61), 191);  // a quarter of the way to row 14
  EXPECT_EQ(At(rows, 30, 0), 0);
}

TEST_P(CpuBackendTest, TintAndAlphaByteScaleTheContributionRoundedToNearest) {
  Image opaque = OpaqueImage();
  // 255 * (128 / 255) * (127 / 255) = 63.75 -> 64; green 32 -> 15.94 -> 16; blue 0.
  Draw(opaque, 100.0f, 100.0f, 1.0f, 128, 32, 0, 0.5f);
  const auto rgb = Pixels();
  EXPECT_EQ(At(rgb, 100, 100, 0), 64);
  EXPECT_EQ(At(rgb, 100, 100, 1), 16);
  EXPECT_EQ(At(rgb, 100, 100, 2), 0);
}

TEST_P(CpuBackendTest, AlphaByteZeroAddsNothing) {
  Image opaque = OpaqueImage();
  backend_->Clear(10, 20, 30);
  for (float alpha : {0.0f, 13.0f * std::ldexp(1.0f, -25), -0.5f}) Draw(opaque, 100.0f, 100.0f, 4.0f, 255, 255, 255, alpha);
  const auto rgb = Pixels();
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    ASSERT_EQ(rgb[i], 10);
    ASSERT_EQ(rgb[i + 1], 20);
    ASSERT_EQ(rgb[i + 2], 30);
  }
}

TEST_P(CpuBackendTest, OverlappingSpritesSaturateAt255PerChannel) {
  Image opaque = OpaqueImage();
  for (int i = 0; i < 20; ++i) Draw(opaque, 300.0f, 300.0f, 4.0f, 40, 200, 0);
  const auto rgb = Pixels();
  EXPECT_EQ(At(rgb, 300, 300, 0), 255);  // 20 x 40 = 800, saturated, not wrapped
  EXPECT_EQ(At(rgb, 300, 300, 1), 255);
  EXPECT_EQ(At(rgb, 300, 300, 2), 0);    // a saturated neighbour channel leaves this one alone
}

// --- Clipping ----------------------------------------------------------------------------

// A sprite hanging over an edge gives the same pixels as the same sprite drawn whole in
// a frame 100 pixels larger on every side.
TEST_P(CpuBackendTest, SpritesOverEveryEdgeAreClippedWithoutShiftingTheirTexture) {
  const struct {
    float x, y;
  } points[] = {{10.25f, 300.5f}, {790.75f, 300.0f}, {400.5f, 5.125f}, {400.0f, 597.875f}, {-3.5f, -3.5f}, {805.0f, 604.0f}};
  Image sprite = GlowSprite();
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << "point " << p.x << ", " << p.y);
    backend_->Clear(0, 0, 0);
    Draw(sprite, p.x, p.y, 3.75f, 200, 100, 50);
    const auto clipped = Pixels();

    auto large = gfx::CreateCpuBackendWithKernel(kWidth + 200, kHeight + 200, GetParam());
    gfx::SetRenderBackend(large.get());
    gfx::SetBlend(BlendMode::Additive);
    Draw(sprite, p.x + 100.0f, p.y + 100.0f, 3.75f, 200, 100, 50);
    constexpr int kLargeWidth = kWidth + 200;
    const std::vector<std::uint8_t> whole = ReadBack(*large, kLargeWidth, kHeight + 200);
    ASSERT_EQ(whole.size(), std::size_t(kLargeWidth) * (kHeight + 200) * 3);
    gfx::SetRenderBackend(backend_.get());
    gfx::SetBlend(BlendMode::Additive);

    long lit = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(At(clipped, x, y, c), whole[((std::size_t(y) + 100) * kLargeWidth + x + 100) * 3 + c]) << x << ", " << y;
          lit += At(clipped, x, y, c) > 0;
        }
      }
    }
    EXPECT_GT(lit, 0);
  }
}

TEST_P(CpuBackendTest, SpritesOutsideTheFrameOrWithoutFiniteCornersDrawNothing) {
  Image opaque = OpaqueImage();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float x, y, scale;
  } cases[] = {{-32.0f, 300.0f, 4.0f}, {832.0f, 300.0f, 4.0f}, {400.0f, -32.0f, 4.0f}, {400.0f, 632.0f, 4.0f},
               {1e30f, 1e30f, 4.0f},   {nan, 300.0f, 4.0f},    {400.0f, inf, 4.0f},     {400.0f, 300.0f, inf},
               {400.0f, 300.0f, 0.0f}};
  for (const auto& c : cases) Draw(opaque, c.x, c.y, c.scale);
  const auto rgb = Pixels();
  for (std::uint8_t v : rgb) ASSERT_EQ(v, 0);
}

// A sliver one float step wide whose snapped corners still straddle a column of pixel
// centres: its texture coordinates are far outside the texture and must clamp, not
// overflow, on the way to the same pixels as the reference.
TEST_P(CpuBackendTest, SliverOneFloatStepWideClampsToTheEdgeTexels) {
  Image sprite = MakeImage([](int x, int) { return std::uint8_t(100 + 8 * x); });
  ASSERT_TRUE(backend_->MakeTexture(sprite));
  const float x0 = 0.501953125f;  // 128.5 / 256: snaps down (ties to even), x1 snaps up
  const SpriteQuad sliver{x0, 0.0f, std::nextafter(x0, 1.0f), 64.0f, 1.0f, 1.0f, 255, 255, 255, 255};
  backend_->DrawSprite(sprite, sliver, BlendMode::Additive);
  reference::RgbFrame exact(kWidth, kHeight);
  reference::DrawAdditive(exact, sprite, sliver);
  const auto rgb = Pixels();
  EXPECT_EQ(rgb, exact.rgb);
  EXPECT_EQ(At(rgb, 0, 32), 100);  // column 0 is covered and shows texture column 0 alone
  EXPECT_EQ(At(rgb, 1, 32), 0);
}

// --- Kernels agree with each other and with the reference -------------------------------

struct Scene {
  std::vector<SpriteQuad> quads;
};

// Random sprites over the whole frame and past its edges, at the program's scales and
// well beyond them, every tint and alpha byte.
Scene RandomScene(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> position(-40.0f, 840.0f), scale(0.6f, 6.0f);
  std::uniform_int_distribution<int> byte(0, 255);
  Scene scene;
  for (int i = 0; i < count; ++i) {
    const float x = position(random), y = position(random) * 0.75f, s = scale(random);
    scene.quads.push_back(SpriteQuad{x - 8 * s, y - 8 * s, x + 8 * s, y + 8 * s, 1.0f, 1.0f,
                                     std::uint8_t(byte(random)), std::uint8_t(byte(random)),
                                     std::uint8_t(byte(random)), std::uint8_t(byte(random))});
  }
  return scene;
}

// A white sprite of the given size in pixels, centred on (x, y), mirrored on request.
SpriteQuad SquareQuad(float x, float y, float side, std::uint8_t alpha, bool mirrorX = false, bool mirrorY = false) {
  const float half = side / 2;
  SpriteQuad quad{x - half, y - half, x + half, y + half, 1.0f, 1.0f, 255, 255, 255, alpha};
  if (mirrorX) std::swap(quad.x0, quad.x1);
  if (mirrorY) std::swap(quad.y0, quad.y1);
  return quad;
}

// The program's sprites: 56 down to 48 pixels wide (scale 3.5 to 3.0), at every
// sub-pixel phase in sevenths, fading as the trail does.
Scene ProgramSizedScene() {
  Scene scene;
  for (int i = 0; i < 120; ++i) {
    const float side = 16 * (3.5f - 0.01f * float(i % 51));
    scene.quads.push_back(SquareQuad(30.0f + 6.3f * i + (i % 7) / 7.0f, 40.0f + 4.1f * i + (i % 5) / 5.0f, side,
                                     std::uint8_t(255 - 5 * (i % 51))));
  }
  return scene;
}

// Every width from 1 to 80 columns: each way a row can end within the kernels' blocks of
// 8, 16 and 32 columns.
Scene EveryWidthScene() {
  Scene scene;
  for (int w = 1; w <= 80; ++w) {
    scene.quads.push_back(SquareQuad(20.0f + 9.5f * w, 60.0f + 5.0f * (w % 11) + 0.25f, float(w), 200));
  }
  return scene;
}

// Sprites narrower than their texture, so that a block's taps lie far apart.
Scene ShrunkScene() {
  Scene scene;
  for (int i = 0; i < 150; ++i) {
    const float side = 3.0f + 0.1f * float(i);  // 3 to 18 pixels
    scene.quads.push_back(SquareQuad(15.0f + 5.1f * i, 300.0f + 3.3f * float(i % 40) + 0.37f, side, 255));
  }
  return scene;
}

// Mirrored sprites, left-right, top-bottom and both, at the program's sizes.
Scene MirroredScene() {
  Scene scene;
  for (int i = 0; i < 90; ++i) {
    scene.quads.push_back(SquareQuad(40.0f + 8.1f * i, 80.0f + 5.3f * i + 0.4f, 56.0f - 0.08f * i, 230,
                                     i % 3 != 1, i % 3 != 0));
  }
  return scene;
}

std::vector<std::uint8_t> RenderScene(Kernel kernel, const Scene& scene, const Image& sprite,
                                      const std::uint8_t background[3] = nullptr) {
  auto backend = gfx::CreateCpuBackendWithKernel(kWidth, kHeight, kernel);
  Image image = sprite;
  EXPECT_TRUE(backend->MakeTexture(image));
  if (background != nullptr) backend->Clear(background[0], background[1], background[2]);
  for (const SpriteQuad& q : scene.quads) backend->DrawSprite(image, q, BlendMode::Additive);
  return ReadBack(*backend);
}

// "" when two read-backs are equal, else where they first differ and how.
std::string FirstDifference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
  if (got.size() != want.size()) return "sizes differ";
  for (std::size_t i = 0; i < got.size(); i += 3) {
    if (!std::equal(&got[i], &got[i] + 3, &want[i])) {
      return testing::PrintToString(std::make_pair(i / 3 % kWidth, i / 3 / kWidth)) + ": " +
             testing::PrintToString(std::vector<int>(&got[i], &got[i] + 3)) + " instead of " +
             testing::PrintToString(std::vector<int>(&want[i], &want[i] + 3));
    }
  }
  return "";
}

TEST(Kernels, EveryKernelDrawsTheSameFrameAsThePortableOne) {
  static constexpr std::uint8_t kGrey[3] = {90, 140, 200};  // saturates where sprites pile up
  const struct {
    const char* what;
    Scene scene;
    const std::uint8_t* background;
  } cases[] = {
      {"random sprites at any scale", RandomScene(20240611u, 400), nullptr},
      {"the program's sizes at every phase", ProgramSizedScene(), nullptr},
      {"every width from 1 to 80 columns", EveryWidthScene(), kGrey},
      {"narrower than the texture", ShrunkScene(), nullptr},
      {"mirrored", MirroredScene(), kGrey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto portable = RenderScene(Kernel::Scalar, c.scene, GlowSprite(), c.background);
    for (Kernel kernel : AvailableKernels()) {
      SCOPED_TRACE(gfx::raster::KernelName(kernel));
      EXPECT_EQ(FirstDifference(RenderScene(kernel, c.scene, GlowSprite(), c.background), portable), "");
    }
  }
}

TEST(Kernels, FrameStaysWithinALevelOrTwoOfTheExactReferenceAndUnbiased) {
  const Scene scene = RandomScene(7u, 300);
  const Image& sprite = GlowSprite();
  reference::RgbFrame exact(kWidth, kHeight);
  for (const SpriteQuad& q : scene.quads) reference::DrawAdditive(exact, sprite, q);
  const auto mask = reference::CoveredMask(kWidth, kHeight, scene.quads);
  for (Kernel kernel : AvailableKernels()) {
    SCOPED_TRACE(gfx::raster::KernelName(kernel));
    const reference::Difference d = reference::Compare(RenderScene(kernel, scene, sprite), exact, mask);
    testing::Test::RecordProperty(std::string("largest_") + gfx::raster::KernelName(kernel), d.largest);
    EXPECT_LE(d.largest, 2);
    EXPECT_LT(d.meanAbsolute, 0.05);
    EXPECT_LT(std::abs(d.meanSigned), 0.02);
  }
}

// --- What the rasteriser does not draw -----------------------------------------------------

// Nothing the animation draws samples the nearest texel, has more than one colour or
// replaces pixels: such sprites leave the frame as it was.
TEST_P(CpuBackendTest, SpritesItDoesNotSupportLeaveTheFrameUntouched) {
  struct Case {
    const char* what;
    Image image;
    BlendMode blend;
  };
  Image nearest = GlowSprite();
  nearest.bilinear = false;
  Image multiColoured = OpaqueImage();
  multiColoured.pixels[0] = 0;  // one texel without red
  const Case cases[] = {{"nearest sampling", nearest, BlendMode::Additive},
                        {"a multi-coloured texture", multiColoured, BlendMode::Additive},
                        {"solid blending", OpaqueImage(), BlendMode::Solid}};
  for (const Case& c : cases) {
    backend_->Clear(50, 60, 70);
    const auto before = Pixels();
    Image image = c.image;
    gfx::SetBlend(c.blend);
    Draw(image, 100.0f, 100.0f, 4.0f);
    EXPECT_EQ(Pixels(), before) << c.what;
  }
}

// --- Textures ------------------------------------------------------------------------------

TEST(CpuTextures, TextureSidesAreThePowersOfTwoAtLeastTheImageSides) {
  auto backend = gfx::CreateCpuBackend(kWidth, kHeight);
  const struct {
    int width, height, textureWidth, textureHeight;
  } cases[] = {{16, 16, 16, 16}, {5, 3, 8, 4}, {1, 1, 1, 1}, {17, 64, 32, 64}};
  for (const auto& c : cases) {
    Image image;
    image.width = c.width, image.height = c.height, image.pitch = c.width * 4;
    image.pixels.assign(std::size_t(c.width) * c.height * 4, 255);
    ASSERT_TRUE(backend->MakeTexture(image));
    EXPECT_NE(image.texture, nullptr);
    EXPECT_EQ(image.textureGeneration, backend->ContextGeneration());
    EXPECT_EQ(image.textureWidth, c.textureWidth);
    EXPECT_EQ(image.textureHeight, c.textureHeight);
  }
  Image empty;
  EXPECT_FALSE(backend->MakeTexture(empty));
  Image truncated;
  truncated.width = truncated.height = 4, truncated.pitch = 16;
  truncated.pixels.assign(40, 255);
  EXPECT_FALSE(backend->MakeTexture(truncated));
}

TEST(CpuTextures, AnImageOutlivesTheBackEndThatMadeItsTexture) {
  Image opaque = OpaqueImage();
  auto first = gfx::CreateCpuBackend(kWidth, kHeight);
  gfx::SetRenderBackend(first.get());
  gfx::SetBlend(BlendMode::Additive);
  gfx::DrawImage(opaque, 100.0f, 100.0f);
  first.reset();  // its texture is gone; the image still points at it

  auto second = gfx::CreateCpuBackend(kWidth, kHeight);
  EXPECT_NE(second->ContextGeneration(), opaque.textureGeneration);
  second->DrawSprite(opaque, SpriteQuad{0, 0, 16, 16, 1, 1, 255, 255, 255, 255}, BlendMode::Additive);  // ignored
  gfx::SetRenderBackend(second.get());
  gfx::SetBlend(BlendMode::Additive);
  gfx::DrawImage(opaque, 100.0f, 100.0f);  // makes a new texture
  gfx::SetRenderBackend(nullptr);
  const std::vector<std::uint8_t> rgb = ReadBack(*second);
  ASSERT_EQ(rgb.size(), std::size_t(kWidth) * kHeight * 3);
  EXPECT_EQ(rgb[0], 0);
  EXPECT_EQ(rgb[(100 * std::size_t(kWidth) + 100) * 3], 255);
}

// --- Clearing and presenting only what changed ---------------------------------------------

// A copy of only the finished frames' dirty rectangles, as a presenter makes for a
// window, must always equal the frame, and the frame after clearing must equal a fresh one.
TEST(CpuFinishedFrame, DirtyRectanglesCoverEveryChangeAndClearingLeavesNoTrace) {
  std::vector<std::uint32_t> screen(std::size_t(kWidth) * kHeight, 0x00ffffffu);  // garbage until shown
  long dirtyArea = 0;
  auto backend = gfx::CreateCpuBackend(kWidth, kHeight);
  // Finishes the frame and copies it as a presenter would.
  const auto present = [&] {
    backend->FinishFrame();
    const gfx::CpuFrame frame = backend->FinishedFrame();
    dirtyArea = 0;
    for (const gfx::Rect& rect : frame.dirty) {
      ASSERT_GE(rect.x, 0);
      ASSERT_GE(rect.y, 0);
      ASSERT_LE(rect.x + rect.width, frame.width);
      ASSERT_LE(rect.y + rect.height, frame.height);
      dirtyArea += long(rect.width) * rect.height;
      for (int y = rect.y; y < rect.y + rect.height; ++y) {
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
          screen[std::size_t(y) * kWidth + x] = frame.pixels[std::size_t(y) * frame.pitch + x];
        }
      }
    }
  };
  Image sprite = GlowSprite();
  ASSERT_TRUE(backend->MakeTexture(sprite));
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    const Scene scene = RandomScene(1000u + frame, frame == 5 ? 0 : 30);
    backend->Clear(0, 0, 0);
    for (const SpriteQuad& q : scene.quads) backend->DrawSprite(sprite, q, BlendMode::Additive);
    present();

    const std::vector<std::uint8_t> rgb = ReadBack(*backend);
    ASSERT_EQ(rgb.size(), screen.size() * 3);
    for (std::size_t p = 0; p < screen.size(); ++p) {
      const std::uint32_t expected = std::uint32_t(rgb[3 * p]) << 16 | std::uint32_t(rgb[3 * p + 1]) << 8 | rgb[3 * p + 2];
      ASSERT_EQ(screen[p], expected) << "pixel " << p % kWidth << ", " << p / kWidth;
    }
    EXPECT_EQ(rgb, RenderScene(gfx::raster::BestKernel(), scene, GlowSprite()));
    if (frame == 0) {
      EXPECT_EQ(dirtyArea, long(kWidth) * kHeight);  // the first present shows everything
    }
  }

  // One small sprite after an empty frame: only its neighbourhood is presented.
  backend->Clear(0, 0, 0);
  present();
  backend->Clear(0, 0, 0);
  backend->DrawSprite(sprite, SpriteQuad{400, 300, 464, 364, 1, 1, 255, 255, 255, 255}, BlendMode::Additive);
  present();
  EXPECT_GT(dirtyArea, 0);
  EXPECT_LE(dirtyArea, 96 * 96);
  // Nothing drawn and nothing to clear: nothing presented but the sprite's old place.
  backend->Clear(0, 0, 0);
  present();
  EXPECT_LE(dirtyArea, 96 * 96);
  backend->Clear(0, 0, 0);
  present();
  EXPECT_EQ(dirtyArea, 0);
  // Another clear colour changes every pixel.
  backend->Clear(1, 2, 3);
  present();
  EXPECT_EQ(dirtyArea, long(kWidth) * kHeight);
}

TEST(CpuFinishedFrame, ReadPixelsGivesRedGreenBlueTopRowFirst) {
  auto backend = gfx::CreateCpuBackend(4, 3);
  backend->Clear(10, 20, 30);
  const std::vector<std::uint8_t> rgb = ReadBack(*backend, 4, 3);
  ASSERT_EQ(rgb.size(), 36u);
  EXPECT_EQ(rgb[0], 10);
  EXPECT_EQ(rgb[1], 20);
  EXPECT_EQ(rgb[35], 30);
}

INSTANTIATE_TEST_SUITE_P(Kernels, CpuBackendTest, ::testing::ValuesIn(AvailableKernels()),
                         [](const auto& param) { return std::string(gfx::raster::KernelName(param.param)); });

}  // namespace
