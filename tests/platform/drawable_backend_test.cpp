// The display's back-end that follows the window's pixel size: every frame drawn whole at
// the drawable's size of that moment, the scene filling it as lumora-render --size draws
// it, the animation itself untouched by the changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "anim/frame.h"
#include "gfx/backends/cpu.h"
#include "gfx/graphics.h"
#include "platform/display/drawable_backend.h"

namespace {

using platform::DrawableBackend;
using platform::PixelSize;

constexpr PixelSize kScene{800, 600};
constexpr std::uint32_t kSeed = 6;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool operator==(const Picture&) const = default;
};

Picture ReadBack(gfx::RenderBackend& backend) {
  Picture picture;
  EXPECT_TRUE(backend.ReadPixels(picture.rgb, picture.width, picture.height));
  return picture;
}

// Frame `frame` as lumora-render --size draws it: a CPU frame of `size` from the start,
// the scene fitted into it.
Picture RenderedAtSize(int frame, PixelSize size) {
  auto backend = gfx::CreateCpuBackend(size.width, size.height);
  gfx::SetRenderBackend(backend.get());
  gfx::SetView(gfx::FitView(kScene.width, kScene.height, size.width, size.height));
  Animation animation;
  StartAnimation(animation, kSeed);
  for (int f = 1; f <= frame; ++f) {
    RunFrameBody(animation);
    gfx::FinishFrame();
  }
  Picture picture = ReadBack(*backend);
  gfx::SetRenderBackend(nullptr);
  return picture;
}

// A window whose drawable the test sets between frames.
struct ScriptedWindow {
  std::optional<PixelSize> drawable = kScene;
  int remakes = 0;
  gfx::CpuBackend* cpu = nullptr;  // the frame drawn now
};

std::unique_ptr<DrawableBackend> CpuDisplay(ScriptedWindow& window) {
  auto remake = [&window](gfx::RenderBackend&, PixelSize size) -> std::unique_ptr<gfx::RenderBackend> {
    ++window.remakes;
    auto cpu = gfx::CreateCpuBackend(size.width, size.height);
    window.cpu = cpu.get();
    return cpu;
  };
  auto cpu = gfx::CreateCpuBackend(kScene.width, kScene.height);
  window.cpu = cpu.get();
  return std::make_unique<DrawableBackend>(std::move(cpu), kScene, kScene, [&window] { return window.drawable; },
                                           remake);
}

class DrawableBackendTest : public ::testing::Test {
 protected:
  void TearDown() override { gfx::SetRenderBackend(nullptr); }
};

// The scale changes between frames (a window moved between outputs of 100 %, 200 % and
// 150 %): each frame after a change is already drawn at the new size, is exactly the
// picture lumora-render draws at that size for that frame, and is finished for the
// presenter at that size; the animation goes on as if nothing happened.
TEST_F(DrawableBackendTest, EachFrameIsDrawnWholeAtTheDrawablesSizeOfItsMoment) {
  struct Step {
    int firstFrame;
    PixelSize drawable;
  };
  const Step steps[] = {{1, kScene}, {21, {1600, 1200}}, {41, {1200, 900}}, {51, kScene}, {56, {1920, 1080}}};
  const int checked[] = {20, 21, 40, 41, 50, 51, 56, 60};

  ScriptedWindow window;
  auto display = CpuDisplay(window);
  gfx::SetRenderBackend(display.get());
  Animation animation;
  StartAnimation(animation, kSeed);
  std::vector<std::pair<int, PixelSize>> expected;
  std::vector<std::pair<int, Picture>> seen;
  const Step* step = steps;
  for (int frame = 1; frame <= 60; ++frame) {
    if (step + 1 != std::end(steps) && step[1].firstFrame == frame) ++step;
    window.drawable = step->drawable;
    RunFrameBody(animation);
    if (std::find(std::begin(checked), std::end(checked), frame) != std::end(checked)) {
      seen.emplace_back(frame, ReadBack(*display));
      expected.emplace_back(frame, step->drawable);
    }
    gfx::FinishFrame();
    const gfx::CpuFrame finished = window.cpu->FinishedFrame();
    ASSERT_EQ((PixelSize{finished.width, finished.height}), step->drawable) << "frame " << frame;
  }
  gfx::SetRenderBackend(nullptr);
  EXPECT_EQ(window.remakes, 4);

  for (std::size_t i = 0; i < seen.size(); ++i) {
    const auto& [frame, picture] = seen[i];
    const PixelSize size = expected[i].second;
    SCOPED_TRACE(testing::Message() << "frame " << frame << " at " << size.width << "x" << size.height);
    EXPECT_EQ(picture.width, size.width);
    EXPECT_EQ(picture.height, size.height);
    EXPECT_TRUE(picture == RenderedAtSize(frame, size)) << "differs from the picture drawn at that size throughout";
  }
}

// Minimised, a window has no drawable: the frame keeps its size and nothing is remade;
// a zero size (a window system's transient answer) is no size either.
TEST_F(DrawableBackendTest, NoDrawableKeepsTheFrame) {
  ScriptedWindow window;
  window.drawable = PixelSize{1600, 1200};
  auto display = CpuDisplay(window);
  gfx::SetRenderBackend(display.get());
  Animation animation;
  StartAnimation(animation, kSeed);
  RunFrameBody(animation);
  for (const std::optional<PixelSize> none : {std::optional<PixelSize>{}, std::optional{PixelSize{0, 0}},
                                             std::optional{PixelSize{1600, 0}}}) {
    window.drawable = none;
    RunFrameBody(animation);
    EXPECT_EQ(ReadBack(*display).width, 1600);
  }
  EXPECT_EQ(window.remakes, 1);
  EXPECT_EQ(gfx::CurrentView().scale, 2.0f);
}

// A frame of the new size that cannot be made (memory short) leaves the frame and the
// view as they were, and the next frame tries again.
TEST_F(DrawableBackendTest, AFrameThatCannotBeMadeKeepsTheOldOneUntilItCan) {
  bool canMake = false;
  int attempts = 0;
  std::optional<PixelSize> drawable = kScene;
  DrawableBackend display(gfx::CreateCpuBackend(kScene.width, kScene.height), kScene, kScene,
                          [&drawable] { return drawable; },
                          [&](gfx::RenderBackend&, PixelSize size) -> std::unique_ptr<gfx::RenderBackend> {
                            ++attempts;
                            return canMake ? gfx::CreateCpuBackend(size.width, size.height) : nullptr;
                          });
  gfx::SetRenderBackend(&display);
  Animation animation;
  StartAnimation(animation, kSeed);
  RunFrameBody(animation);
  drawable = PixelSize{1600, 1200};
  for (int frame = 0; frame < 2; ++frame) {
    RunFrameBody(animation);
    EXPECT_EQ(gfx::CurrentView().scale, 1.0f);
    EXPECT_EQ(ReadBack(display).width, kScene.width);
  }
  canMake = true;
  RunFrameBody(animation);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(gfx::CurrentView().scale, 2.0f);
  EXPECT_EQ(ReadBack(display).width, 1600);
}

// A back-end that draws at the drawable's size by itself (SDL's renderer): never
// remade, only its viewport and the quads' scale follow the drawable.
class ViewportSpy final : public gfx::RenderBackend {
 public:
  std::vector<gfx::PixelViewport> viewports;
  std::vector<gfx::SpriteQuad> quads;
  const char* Name() const override { return "spy"; }
  std::uint32_t ContextGeneration() const override { return generation_; }
  bool MakeTexture(gfx::Image& image) override {
    image.texture = this;
    image.textureGeneration = generation_;
    image.textureWidth = gfx::TextureSide(image.width);
    image.textureHeight = gfx::TextureSide(image.height);
    return true;
  }
  void SetViewport(const gfx::PixelViewport& viewport) override { viewports.push_back(viewport); }
  void Clear(std::uint8_t, std::uint8_t, std::uint8_t) override {}
  void DrawSprite(const gfx::Image&, const gfx::SpriteQuad& quad, gfx::BlendMode) override { quads.push_back(quad); }
  void FinishFrame() override {}
  bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }

 private:
  const std::uint32_t generation_ = gfx::NewContextGeneration();
};

TEST_F(DrawableBackendTest, ABackEndThatFollowsByItselfKeepsDrawingWithTheViewScaled) {
  auto spy = std::make_unique<ViewportSpy>();
  ViewportSpy* inner = spy.get();
  std::optional<PixelSize> drawable = kScene;
  DrawableBackend display(std::move(spy), kScene, kScene, [&drawable] { return drawable; },
                          DrawableBackend::Remake{});
  gfx::SetRenderBackend(&display);
  Animation animation;
  StartAnimation(animation, kSeed);
  RunFrameBody(animation);
  RunFrameBody(animation);
  const std::vector<gfx::SpriteQuad> atScale1 = inner->quads;
  drawable = PixelSize{1600, 1200};
  inner->quads.clear();

  RunFrameBody(animation);
  EXPECT_EQ(&display.Inner(), inner);
  EXPECT_EQ(inner->viewports, (std::vector<gfx::PixelViewport>{{0, 0, 800, 600}, {0, 0, 1600, 1200}}));
  // The third frame's six oldest sprites are the first frame's points again, smaller but
  // on the same centres: now twice as far from the origin.
  ASSERT_GE(inner->quads.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(inner->quads[i].x0 + inner->quads[i].x1, 2.0f * (atScale1[i].x0 + atScale1[i].x1));
    EXPECT_FLOAT_EQ(inner->quads[i].y0 + inner->quads[i].y1, 2.0f * (atScale1[i].y0 + atScale1[i].y1));
  }
}

}  // namespace
