// The GPU and CPU back-ends draw the same scenes and must give the same picture: glow
// sprites at random float places, on exact pixel centres, partly off-screen and piled up
// until they saturate; and an opaque-bordered image whose edges show which pixels are covered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "assets/glow_image.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/gpu.h"
#include "gfx/backends/gpu_internal.h"
#include "gfx/graphics.h"
#include "tests/gfx/hidden_window.h"

namespace gfx {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Agreement required of the two pictures, in 8-bit levels per channel value. The CPU
// back-end rounds each draw's exact contribution once; Mesa's software GL (the GPU under
// Xvfb) rounds its filter weights, each filter pass and the alpha product to 8 bits on the
// way, which leans upwards: a single draw lands within a level or two of the CPU's, and
// the differences add up where draws pile. Measured on the glow scene: largest 35 (30
// identical sprites on one spot), mean 0.244 per channel value.
constexpr int kLevelsPerDraw = 2;
constexpr double kMeanDifference = 0.3;

struct Sprite {
  float x, y, scale, alpha;
  int red, green, blue;
};

// The scene, the same for every run: each part aims at one way the back-ends could part.
std::vector<Sprite> GlowScene() {
  std::mt19937 random(20240531u);
  std::uniform_real_distribution<float> across(-40.0f, 840.0f), down(-40.0f, 640.0f);
  std::uniform_real_distribution<float> scale(3.5f, 4.0f), unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Sprite> sprites;
  // Anywhere, partly off-screen near the borders.
  for (int i = 0; i < 300; ++i)
    sprites.push_back({across(random), down(random), scale(random), unit(random), byte(random), byte(random), byte(random)});
  // Every edge exactly on a row or column of pixel centres: with the handle at (8, 8) and
  // a scale of 3.5, 3.75 or 4, the corners are the position -/+ 28, 30 or 32.
  for (int i = 0; i < 60; ++i) {
    const float exactScale = 3.5f + 0.25f * static_cast<float>(i % 3);
    const float x = static_cast<float>(20 + (i % 10) * 78) + 0.5f;
    const float y = static_cast<float>(40 + (i / 10) * 95) + 0.5f;
    sprites.push_back({x, y, exactScale, unit(random), byte(random), byte(random), byte(random)});
  }
  // Edges on pixel corners, and squares cut by the window's borders.
  for (int i = 0; i < 20; ++i) sprites.push_back({static_cast<float>(40 * i), 0.0f, 4.0f, 1.0f, 255, byte(random), 0});
  for (int i = 0; i < 15; ++i) sprites.push_back({800.0f, static_cast<float>(40 * i) + 0.5f, 3.75f, 0.8f, 0, byte(random), 255});
  // A pile in one place: additions saturate at 255.
  for (int i = 0; i < 30; ++i) sprites.push_back({400.25f, 300.75f, 4.0f, 1.0f, 255, 200, 120});
  // A trail as the program draws it: 51 fading, shrinking dots 7 pixels apart.
  float alpha = 1.0f, size = 4.0f;
  for (int n = 0; n < 51; ++n) {
    sprites.push_back({120.0f + 7.0f * static_cast<float>(n) * 0.8f, 500.0f - 7.0f * static_cast<float>(n) * 0.6f,
                       size, alpha, 255, 128, 0});
    alpha -= 0.02f;
    size -= 0.01f;
  }
  return sprites;
}

void DrawScene(Image& sprite, const std::vector<Sprite>& sprites) {
  SetBlend(BlendMode::Additive);
  ClearScreen();
  for (const Sprite& s : sprites) {
    SetColor(s.red, s.green, s.blue);
    SetAlpha(s.alpha);
    SetScale(s.scale, s.scale);
    DrawImage(sprite, s.x, s.y);
  }
}

std::vector<std::uint8_t> ReadFrame(RenderBackend& backend) {
  std::vector<std::uint8_t> rgb;
  int width = 0, height = 0;
  EXPECT_TRUE(backend.ReadPixels(rgb, width, height)) << backend.Name();
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  return rgb;
}

// A white 16 x 16 image, opaque along its border (alpha 255 on the outer ring, 200 on
// the next) and half transparent inside; handle at the top-left corner.
Image OpaqueBorderImage() {
  Image image;
  image.width = image.height = 16;
  image.pitch = 16 * 4;
  image.pixels.assign(16 * 64, 255);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int ring = std::min(std::min(x, 15 - x), std::min(y, 15 - y));
      image.pixels[y * image.pitch + x * 4 + 3] = ring == 0 ? 255 : (ring == 1 ? 200 : 128);
    }
  }
  return image;
}

struct Difference {
  int largest = 0;
  long beyondAllowance = 0;  // channel values differing by more than their pixel's draws allow
  double mean = 0.0;
  long differing = 0;  // channel values that differ at all
  int worstX = 0, worstY = 0;
};

// How many sprites of the scene touch each pixel (their rectangle grown by a pixel).
std::vector<int> DrawsPerPixel(const Image& image, const std::vector<Sprite>& sprites) {
  std::vector<int> draws(static_cast<std::size_t>(kWidth) * kHeight, 0);
  for (const Sprite& s : sprites) {
    if (AlphaByte(s.alpha) == 0) continue;
    const float x0 = s.x - image.handleX * s.scale, x1 = x0 + static_cast<float>(image.width) * s.scale;
    const float y0 = s.y - image.handleY * s.scale, y1 = y0 + static_cast<float>(image.height) * s.scale;
    const int left = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int right = std::min(kWidth - 1, static_cast<int>(std::ceil(x1)) + 1);
    const int top = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int bottom = std::min(kHeight - 1, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) ++draws[static_cast<std::size_t>(y) * kWidth + x];
  }
  return draws;
}

Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                   const std::vector<int>& draws) {
  Difference d;
  long total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int delta = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    total += delta;
    if (delta != 0) ++d.differing;
    if (delta > kLevelsPerDraw * std::max(1, draws[i / 3])) ++d.beyondAllowance;
    if (delta > d.largest) {
      d.largest = delta;
      d.worstX = static_cast<int>(i / 3 % kWidth);
      d.worstY = static_cast<int>(i / 3 / kWidth);
    }
  }
  d.mean = static_cast<double>(total) / static_cast<double>(a.size());
  return d;
}

// Draws `sprites` of `image` with both back-ends and compares the two read-backs.
class BackendAgreementTest : public lumora_test::HiddenWindowTest {
 protected:
  Difference DrawWithBoth(Image& image, const std::vector<Sprite>& sprites) {
    std::unique_ptr<RenderBackend> gpu = MakeGpuBackend();
    if (gpu == nullptr) return {};
    SetRenderBackend(gpu.get());
    DrawScene(image, sprites);
    const std::vector<std::uint8_t> gpuFrame = ReadFrame(*gpu);  // before presenting
    gpu->FinishFrame();
    const std::string gpuName = GpuRendererName(*gpu);

    std::unique_ptr<RenderBackend> cpu = CreateCpuBackend(kWidth, kHeight);
    SetRenderBackend(cpu.get());
    DrawScene(image, sprites);
    const std::vector<std::uint8_t> cpuFrame = ReadFrame(*cpu);
    SetRenderBackend(nullptr);

    EXPECT_EQ(gpuFrame.size(), cpuFrame.size());
    if (gpuFrame.size() != cpuFrame.size()) return {};
    // A scene that draws nothing would agree trivially.
    EXPECT_GT(std::count_if(gpuFrame.begin(), gpuFrame.end(), [](std::uint8_t v) { return v != 0; }), 50000);
    const Difference d = Compare(gpuFrame, cpuFrame, DrawsPerPixel(image, sprites));
    std::cout << "GPU (" << gpuName << ") against CPU, " << sprites.size() << " sprites: largest channel difference "
              << d.largest << " at (" << d.worstX << ", " << d.worstY << "), mean " << d.mean << ", "
              << d.differing << " of " << gpuFrame.size() << " channel values differ, " << d.beyondAllowance
              << " beyond the per-draw allowance\n";
    RecordProperty("largest_difference", d.largest);
    RecordProperty("differing_values", static_cast<int>(d.differing));
    return d;
  }
};

TEST_F(BackendAgreementTest, GlowSpriteScene) {
  RegisterGlowSprite();
  ImageRef sprite = EnsureGlowImage();
  ASSERT_NE(sprite, nullptr);
  const Difference d = DrawWithBoth(*sprite, GlowScene());
  EXPECT_EQ(d.beyondAllowance, 0);
  EXPECT_LE(d.mean, kMeanDifference);
}

// The glow sprite's outer rows and its left column are transparent, so its scene
// cannot show which pixels an edge through their centres covers. An image opaque to
// its border can: edges exactly on pixel centres, and a quarter of the rasteriser's
// 1/256-pixel grid either side of them.
TEST_F(BackendAgreementTest, OpaqueEdgesCoverTheSamePixels) {
  Image image = OpaqueBorderImage();
  std::vector<Sprite> sprites;
  const float nudges[] = {0.0f, 1.0f / 1024, -1.0f / 1024, 3.0f / 1024, -3.0f / 1024};
  int slot = 0;
  for (const float nudge : nudges) {
    for (const float scale : {1.0f, 2.5f, 4.0f}) {
      const float x = static_cast<float>(50 + (slot % 9) * 80) + 0.5f + nudge;
      const float y = static_cast<float>(50 + (slot / 9) * 80) + 0.5f - nudge;
      sprites.push_back({x, y, scale, 1.0f, 255, 255, 255});
      ++slot;
    }
  }
  const Difference d = DrawWithBoth(image, sprites);
  EXPECT_LE(d.largest, 1);
  EXPECT_EQ(d.beyondAllowance, 0);
  EXPECT_LE(d.mean, 0.01);
}

// The scene fitted into a 600 x 450 area of the window: both back-ends scale it alike,
// offset it by the viewport's corner and draw nothing outside the viewport.
TEST_F(BackendAgreementTest, ViewScalesOffsetsAndClipsAlike) {
  RegisterGlowSprite();
  ImageRef sprite = EnsureGlowImage();
  ASSERT_NE(sprite, nullptr);
  const View view = FitView(kWidth, kHeight, kWidth, 450);  // scale 0.75 at (100, 0), 600 x 450
  ASSERT_EQ(view.viewport, (PixelViewport{100, 0, 600, 450}));
  auto draw = [&](RenderBackend& backend) {
    SetRenderBackend(&backend);
    SetView(view);
    DrawScene(*sprite, GlowScene());
    std::vector<std::uint8_t> frame = ReadFrame(backend);
    SetRenderBackend(nullptr);
    return frame;
  };
  std::string why;
  std::unique_ptr<RenderBackend> gpu = CreateGpuBackend(window_, "opengl", why);
  ASSERT_NE(gpu, nullptr) << why;
  const std::vector<std::uint8_t> gpuFrame = draw(*gpu);
  std::unique_ptr<RenderBackend> cpu = CreateCpuBackend(kWidth, kHeight);
  const std::vector<std::uint8_t> cpuFrame = draw(*cpu);
  ASSERT_EQ(gpuFrame.size(), cpuFrame.size());

  long total = 0, litInside = 0;
  for (std::size_t i = 0; i < cpuFrame.size(); ++i) {
    const int x = static_cast<int>(i / 3 % kWidth), y = static_cast<int>(i / 3 / kWidth);
    const bool inside = x >= 100 && x < 700 && y < 450;
    if (!inside) {
      ASSERT_EQ(gpuFrame[i], 0) << "GPU pixel " << x << ", " << y;
      ASSERT_EQ(cpuFrame[i], 0) << "CPU pixel " << x << ", " << y;
    }
    litInside += inside && cpuFrame[i] != 0;
    total += std::abs(static_cast<int>(gpuFrame[i]) - static_cast<int>(cpuFrame[i]));
  }
  EXPECT_GT(litInside, 50000);
  EXPECT_LE(static_cast<double>(total) / static_cast<double>(cpuFrame.size()), kMeanDifference);
}

}  // namespace
}  // namespace gfx
