// The GPU back-end on a real SDL renderer under X (Mesa's OpenGL): sampling at the
// texture's edges, batching, read-back, texture remaking and the hardware check.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/glow_image.h"
#include "gfx/backends/gpu.h"
#include "gfx/backends/gpu_internal.h"
#include "gfx/graphics.h"
#include "tests/gfx/hidden_window.h"

namespace gfx {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// RendererRefusal needs no display. An undescribed renderer must not be read:
// its info holds whatever the stack held.
TEST(GpuRendererRefusalTest, SaysWhyARendererCannotServeWithoutReadingAnUndescribedOne) {
  SDL_RendererInfo software{};
  software.name = "software";
  software.flags = SDL_RENDERER_SOFTWARE;
  SDL_RendererInfo opengl{};
  opengl.name = "opengl";
  opengl.flags = SDL_RENDERER_ACCELERATED;
  struct Case {
    const char* what;
    const SDL_RendererInfo* info;
    const char* expected;
  };
  const Case cases[] = {
      {"SDL could not describe it", nullptr, "SDL cannot describe the renderer: Invalid renderer"},
      {"not accelerated", &software, "render driver 'software' is not accelerated"},
      {"accelerated", &opengl, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RendererRefusal(c.info, "Invalid renderer"), c.expected) << c.what;
}

// A white 16 x 16 image whose alpha tells the edges apart: column 0 is 250, column 15
// is 20, row 0 is 200, row 15 is 40 (columns win at the corners), the rest 120, and
// texel (8, 8) is 60.
Image EdgeImage(bool bilinear = true) {
  Image image;
  image.width = image.height = 16;
  image.pitch = 16 * 4;
  image.bilinear = bilinear;
  image.pixels.assign(16 * 64, 255);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      int alpha = 120;
      if (y == 0) alpha = 200;
      if (y == 15) alpha = 40;
      if (x == 0) alpha = 250;
      if (x == 15) alpha = 20;
      if (x == 8 && y == 8) alpha = 60;
      image.pixels[y * image.pitch + x * 4 + 3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return image;
}

class GpuBackendTest : public lumora_test::HiddenWindowTest {
 protected:
  void SetUp() override {
    HiddenWindowTest::SetUp();
    if (!HasWindow()) return;
    backend_ = MakeGpuBackend();
    ASSERT_NE(backend_, nullptr);
    SetRenderBackend(backend_.get());
    SetBlend(BlendMode::Additive);
  }

  void TearDown() override {
    SetRenderBackend(nullptr);
    backend_.reset();  // before its window goes
    HiddenWindowTest::TearDown();
  }

  // The hidden buffer as RGB rows.
  std::vector<std::uint8_t> Read() {
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    EXPECT_TRUE(backend_->ReadPixels(rgb, width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    return rgb;
  }

  static int Red(const std::vector<std::uint8_t>& rgb, int x, int y) { return rgb[(y * kWidth + x) * 3]; }

  std::unique_ptr<RenderBackend> backend_;
};

TEST_F(GpuBackendTest, NamesMesaSoftwareRendererAsNotHardware) {
  EXPECT_STREQ(backend_->Name(), "gpu");
  EXPECT_NE(GpuRendererName(*backend_).find("llvmpipe"), std::string::npos) << GpuRendererName(*backend_);
  EXPECT_FALSE(GpuBackendIsHardware(*backend_));
}

TEST_F(GpuBackendTest, RefusesUnknownDriversAndMissingWindows) {
  std::string why;
  EXPECT_EQ(CreateGpuBackend(window_, "no-such-driver", why), nullptr);
  EXPECT_NE(why.find("no-such-driver"), std::string::npos) << why;
  why.clear();
  EXPECT_EQ(CreateGpuBackend(nullptr, "opengl", why), nullptr);
  EXPECT_FALSE(why.empty());
}

TEST_F(GpuBackendTest, ClearAndReadBackKeepChannelOrder) {
  backend_->Clear(10, 20, 30);
  const std::vector<std::uint8_t> rgb = Read();
  for (const int pixel : {0, 401 * kWidth + 399, kWidth * kHeight - 1}) {
    EXPECT_EQ(rgb[pixel * 3 + 0], 10);
    EXPECT_EQ(rgb[pixel * 3 + 1], 20);
    EXPECT_EQ(rgb[pixel * 3 + 2], 30);
  }
}

// The image drawn 4x enlarged with its top-left corner at (100.5, 100.5): pixel
// 102 + 4k samples texel centre k, and the last covered column and row (163) sample
// a quarter texel past texel 15, which clamping keeps at texel 15.
TEST_F(GpuBackendTest, SamplesTexelCentresAndClampsAtTheEdges) {
  struct Case {
    const char* what;
    bool bilinear;
    int x, y;
    int expected;
  };
  const Case cases[] = {
      {"texel (8, 8) at its centre", true, 134, 134, 60},
      {"texel (3, 5) at its centre", true, 114, 122, 120},
      {"right edge, row 8: column 15, not column 0", true, 163, 134, 20},
      {"bottom edge, column 5: row 15, not row 0", true, 122, 163, 40},
      {"a quarter of the way from texel 7 to texel 8 of row 8, bilinear", true, 131, 134, 105},
      {"the same spot without bilinear sampling: nearest, texel 7", false, 131, 134, 120},
  };
  for (const Case& c : cases) {
    Image image = EdgeImage(c.bilinear);
    backend_->Clear(0, 0, 0);
    SetScale(4.0f, 4.0f);
    DrawImage(image, 100.5f, 100.5f);
    EXPECT_EQ(Red(Read(), c.x, c.y), c.expected) << c.what;
  }
}

// Which pixels a rectangle covers, seen through an opaque white 16 x 16 image drawn at
// scale 1 from (x, y). Corners are first snapped to the rasteriser's 1/256-pixel grid;
// a column is covered when x0 <= centre < x1 and, with SDL's top-down projection, a row
// when y0 < centre <= y1: a centre on the top edge is outside, one on the bottom inside.
TEST_F(GpuBackendTest, CoversPixelsWhoseCentresLieInsideAfterSnapping) {
  struct Case {
    const char* what;
    float x, y;
    int firstColumn, lastColumn, firstRow, lastRow;
  };
  const Case cases[] = {
      {"edges between centres", 100.0f, 100.0f, 100, 115, 100, 115},
      {"edges through centres: left and bottom in, right and top out", 100.5f, 100.5f, 100, 115, 101, 116},
      {"a quarter grid step past the centres snaps onto them", 100.5f + 1.0f / 1024, 100.5f + 1.0f / 1024, 100,
       115, 101, 116},
      {"three quarters of a step past them snaps beyond", 100.5f + 3.0f / 1024, 100.5f + 3.0f / 1024, 101, 116,
       101, 116},
      {"three quarters of a step before them snaps before", 100.5f - 3.0f / 1024, 100.5f - 3.0f / 1024, 100, 115,
       100, 115},
  };
  Image image = EdgeImage();
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i + 3] = 255;
  for (const Case& c : cases) {
    backend_->Clear(0, 0, 0);
    DrawImage(image, c.x, c.y);
    const std::vector<std::uint8_t> rgb = Read();
    const int middleRow = (c.firstRow + c.lastRow) / 2, middleColumn = (c.firstColumn + c.lastColumn) / 2;
    EXPECT_EQ(Red(rgb, c.firstColumn - 1, middleRow), 0) << c.what;
    EXPECT_EQ(Red(rgb, c.firstColumn, middleRow), 255) << c.what;
    EXPECT_EQ(Red(rgb, c.lastColumn, middleRow), 255) << c.what;
    EXPECT_EQ(Red(rgb, c.lastColumn + 1, middleRow), 0) << c.what;
    EXPECT_EQ(Red(rgb, middleColumn, c.firstRow - 1), 0) << c.what;
    EXPECT_EQ(Red(rgb, middleColumn, c.firstRow), 255) << c.what;
    EXPECT_EQ(Red(rgb, middleColumn, c.lastRow), 255) << c.what;
    EXPECT_EQ(Red(rgb, middleColumn, c.lastRow + 1), 0) << c.what;
  }
}

TEST_F(GpuBackendTest, RightEdgeOfTheGlowSpriteIsColumn15) {
  RegisterGlowSprite();
  ImageRef sprite = EnsureGlowImage();
  ASSERT_NE(sprite, nullptr);
  backend_->Clear(0, 0, 0);
  SetScale(4.0f, 4.0f);
  // Handle (8, 8): the square runs from (100.5, 100.5) to (164.5, 164.5).
  DrawImage(*sprite, 132.5f, 132.5f);
  EXPECT_EQ(sprite->textureWidth, 16);
  EXPECT_EQ(sprite->textureHeight, 16);
  const std::vector<std::uint8_t> rgb = Read();
  EXPECT_EQ(Red(rgb, 163, 134), 13);  // row 8, column 15
  EXPECT_EQ(Red(rgb, 134, 134), 245);  // texel (8, 8)
}

// A 20 x 10 image sits in a 32 x 16 texture; its right and bottom edges still clamp to
// its own last column (alpha 30) and row (alpha 90).
TEST_F(GpuBackendTest, ImagesSmallerThanTheirTextureClampToTheirOwnEdges) {
  Image image;
  image.width = 20;
  image.height = 10;
  image.pitch = 20 * 4;
  image.pixels.assign(static_cast<std::size_t>(image.pitch) * image.height, 255);
  for (int x = 0; x < image.width; ++x) image.pixels[9 * image.pitch + x * 4 + 3] = 90;
  for (int y = 0; y < image.height; ++y) image.pixels[y * image.pitch + 19 * 4 + 3] = 30;
  backend_->Clear(0, 0, 0);
  SetScale(4.0f, 4.0f);
  DrawImage(image, 100.0f, 100.0f);
  EXPECT_EQ(image.textureWidth, 32);
  EXPECT_EQ(image.textureHeight, 16);
  const std::vector<std::uint8_t> rgb = Read();
  EXPECT_EQ(Red(rgb, 179, 120), 30);  // last covered column: a quarter texel past column 19
  EXPECT_EQ(Red(rgb, 180, 120), 0);   // outside the 80-pixel-wide rectangle
  EXPECT_EQ(Red(rgb, 150, 139), 90);  // last covered row: a quarter texel past row 9
}

TEST_F(GpuBackendTest, OneFrameOfSpritesIsOneGeometryCall) {
  Image image = EdgeImage();
  constexpr int kSpritesPerFrame = 306;
  for (int frame = 1; frame <= 3; ++frame) {
    ClearScreen();
    for (int i = 0; i < kSpritesPerFrame; ++i) DrawImage(image, static_cast<float>(i * 2 % kWidth), 300.0f);
    FinishFrame();
    EXPECT_EQ(GpuGeometryCallCount(*backend_), static_cast<std::uint64_t>(frame));
  }
}

// Changing the blend splits the batch but keeps the drawing order.
TEST_F(GpuBackendTest, BlendChangesKeepTheDrawingOrder) {
  Image image = EdgeImage();
  const std::uint64_t callsBefore = GpuGeometryCallCount(*backend_);
  backend_->Clear(0, 0, 0);
  SetScale(4.0f, 4.0f);
  SetBlend(BlendMode::Solid);
  SetColor(0, 0, 255);
  DrawImage(image, 100.5f, 100.5f);  // replaces what is there by blue
  SetBlend(BlendMode::Additive);
  SetColor(255, 0, 0);
  DrawImage(image, 100.5f, 100.5f);  // adds red weighted by the texel's alpha
  const std::vector<std::uint8_t> rgb = Read();
  EXPECT_EQ(GpuGeometryCallCount(*backend_) - callsBefore, 2u);
  const std::uint8_t* texel88 = &rgb[(134 * kWidth + 134) * 3];
  EXPECT_EQ(texel88[0], 60);
  EXPECT_EQ(texel88[1], 0);
  EXPECT_EQ(texel88[2], 255);
}

// A texture belongs to the drawing context it was made for: after the renderer is
// replaced, or loses its device (handed over on the loop thread), the image gets a new
// texture at its next draw.
TEST_F(GpuBackendTest, ANewContextMakesTheTextureAgainAtTheNextDraw) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a new renderer",
       [this] {
         SetRenderBackend(nullptr);
         backend_.reset();
         backend_ = MakeGpuBackend();
         SetRenderBackend(backend_.get());
         SetBlend(BlendMode::Additive);
       }},
      {"a lost device", [this] { GpuDeviceReset(*backend_); }},
  };
  for (const Case& c : cases) {
    Image image = EdgeImage();
    DrawImage(image, 200.0f, 200.0f);
    const std::uint32_t before = image.textureGeneration;
    EXPECT_EQ(before, backend_->ContextGeneration()) << c.what;

    c.change();
    ASSERT_NE(backend_, nullptr) << c.what;
    EXPECT_NE(backend_->ContextGeneration(), before) << c.what;
    backend_->Clear(0, 0, 0);
    SetScale(4.0f, 4.0f);
    DrawImage(image, 100.5f, 100.5f);
    EXPECT_EQ(image.textureGeneration, backend_->ContextGeneration()) << c.what;
    EXPECT_EQ(Red(Read(), 134, 134), 60) << c.what;
  }
}

// Any thread may push SDL events. The back-end runs nothing on a pushing thread: even
// SDL's own lost-device event, pushed from another thread, leaves it alone until the
// loop's event source hands it over.
TEST_F(GpuBackendTest, EventsPushedFromAnotherThreadRunNothingOfTheBackEnd) {
  const std::uint32_t before = backend_->ContextGeneration();
  std::thread pusher([] {
    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    for (int i = 0; i < 10; ++i) SDL_PushEvent(&reset);
  });
  pusher.join();
  EXPECT_EQ(backend_->ContextGeneration(), before);
  SDL_FlushEvent(SDL_RENDER_DEVICE_RESET);
}

}  // namespace
}  // namespace gfx
