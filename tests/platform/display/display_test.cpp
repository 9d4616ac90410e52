// The display's frame rules with a scripted window and presenter: what each frame asks,
// in which order, and what is drawn, shown, kept and remade for every state of the
// window and the presenter; and, with the real animation, that frames dropped or drawn
// at a new size are still exactly the frames lumora-render draws.
#include "platform/display/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/frame.h"
#include "assets/glow_image.h"
#include "gfx/backends/cpu.h"
#include "gfx/graphics.h"
#include "tests/platform/display/scripted_display.h"

namespace {

using lumora_test::DisplayScript;
using lumora_test::ScriptedPresenter;
using lumora_test::ScriptedWindow;
using lumora_test::ShownFrame;
using platform::Display;
using platform::PixelSize;
using platform::WindowState;

constexpr PixelSize kScene{800, 600};
constexpr PixelSize kLarger{1600, 1200};
constexpr PixelSize kBeyondTheLimit{20000, 10000};  // more pixels than a frame may have
constexpr std::uint32_t kSeed = 6;

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGlowSprite();  // false when registered already: the bytes are there either way
    ASSERT_TRUE(EnsureGlowImage());
  }
  void TearDown() override { gfx::SetRenderBackend(nullptr); }

  std::unique_ptr<Display> Open(DisplayScript& script, bool ownsMemory) {
    std::string why;
    auto window = std::make_unique<ScriptedWindow>(script);
    auto presenter = std::make_unique<ScriptedPresenter>(script, ownsMemory);
    presenter_ = presenter.get();
    auto display = Display::WithPresenter(std::move(window), kScene, std::move(presenter), why);
    EXPECT_NE(display, nullptr) << why;
    gfx::SetBlend(gfx::BlendMode::Additive);  // the glow's, as the animation sets it
    return display;
  }

  // One frame with a glow on the scene's (x, y); whether it was drawn.
  static bool Frame(Display& display, float x, float y) {
    const bool drawn = display.BeginFrame();
    gfx::ClearScreen();
    gfx::DrawImage(*glowImage, x, y);
    display.EndFrame();
    return drawn;
  }

  ScriptedPresenter* presenter_ = nullptr;
};

// The frame's pixel under the scene's (x, y), the scene fitted into it.
std::uint32_t PixelAt(const ShownFrame& frame, float x, float y) {
  const gfx::View view = gfx::FitView(kScene.width, kScene.height, frame.size.width, frame.size.height);
  return frame.Pixel(view.viewport.left + static_cast<int>(x * view.scale),
                     view.viewport.top + static_cast<int>(y * view.scale));
}

// A frame in every state of the window and the presenter, after one drawn as usual: what
// it asks, in order, whether it is drawn and at which size it is shown, whether the CPU
// back-end is the one before; then a frame as usual again, shown whole when the one
// before was not drawn.
TEST_F(DisplayTest, EachStateAsksInOrderAndDrawsShowsKeepsOrRemakes) {
  struct Case {
    const char* name;
    bool ownsMemory = false;
    WindowState state = WindowState::Shown;
    std::optional<PixelSize> drawable = kScene;
    bool ready = true, hasMemory = true, refusesLarger = false;
    std::vector<std::string> asked = {};
    std::optional<PixelSize> shownAt = std::nullopt;  // not drawn, not shown
    bool remade = false;
  };
  const Case cases[] = {
      {.name = "shown", .asked = {"seen", "size", "ready"}, .shownAt = kScene},
      {.name = "shown, the presenter's memory",
       .ownsMemory = true,
       .asked = {"seen", "size", "ready", "memory 800x600"},
       .shownAt = kScene},
      {.name = "hidden", .state = WindowState::Hidden, .asked = {"seen"}},
      {.name = "minimised", .state = WindowState::Minimised, .drawable = std::nullopt, .asked = {"seen"}},
      {.name = "gone", .ownsMemory = true, .state = WindowState::Gone, .asked = {"seen"}},
      {.name = "covered: the presenter declines", .ready = false, .asked = {"seen", "size", "ready"}},
      {.name = "the presenter without memory now",
       .ownsMemory = true,
       .hasMemory = false,
       .asked = {"seen", "size", "ready", "memory 800x600"}},
      {.name = "resized", .drawable = kLarger, .asked = {"seen", "size", "ready"}, .shownAt = kLarger, .remade = true},
      {.name = "resized, the presenter's memory",
       .ownsMemory = true,
       .drawable = kLarger,
       .asked = {"seen", "size", "ready", "memory 1600x1200"},
       .shownAt = kLarger,
       .remade = true},
      {.name = "resized, the presenter refusing the new size",
       .ownsMemory = true,
       .drawable = kLarger,
       .refusesLarger = true,
       .asked = {"seen", "size", "ready", "memory 1600x1200"}},
      {.name = "a size it has not told", .drawable = PixelSize{0, 0}, .asked = {"seen", "size", "ready"},
       .shownAt = kScene},
      {.name = "resized beyond what a frame may have",
       .ownsMemory = true,
       .drawable = kBeyondTheLimit,
       .asked = {"seen", "size", "ready", "memory 800x600"},
       .shownAt = kScene},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayScript script;
    auto display = Open(script, c.ownsMemory);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(Frame(*display, 400, 300));
    const gfx::RenderBackend* before = &display->Backend();
    script.asked.clear();
    script.shown.clear();

    script.state = c.state;
    script.drawable = c.drawable;
    script.ready = c.ready;
    script.hasMemory = c.hasMemory;
    if (c.refusesLarger) script.refusedSizes.insert({kLarger.width, kLarger.height});
    const bool drawn = Frame(*display, 200, 150);
    EXPECT_EQ(script.asked, c.asked);
    EXPECT_EQ(drawn, c.shownAt.has_value());
    EXPECT_EQ(&display->Backend() != before, c.remade);
    EXPECT_EQ(display->WindowGone(), c.state == WindowState::Gone);
    if (c.shownAt) {
      ASSERT_EQ(script.shown.size(), 1u);
      const ShownFrame& frame = script.shown[0];
      EXPECT_EQ(frame.size, *c.shownAt);
      EXPECT_EQ(presenter_->Gave(frame.pixels), c.ownsMemory);
      EXPECT_NE(PixelAt(frame, 200, 150), 0u) << "this frame's glow";
      EXPECT_EQ(PixelAt(frame, 400, 300), 0u) << "the last frame's glow, cleared";
    } else {
      EXPECT_TRUE(script.shown.empty());
    }

    // As usual again: drawn, and shown whole after a frame that was not.
    script.state = WindowState::Shown;
    script.ready = script.hasMemory = true;
    script.refusedSizes.clear();
    script.shown.clear();
    EXPECT_TRUE(Frame(*display, 200, 150));
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].whole, !drawn);
    EXPECT_NE(PixelAt(script.shown[0], 200, 150), 0u);
  }
}

// The window's lost pixels are the presenter's to show again; the frame rules ask
// nothing for it.
TEST_F(DisplayTest, WhatTheWindowLostIsShownAgain) {
  DisplayScript script;
  auto display = Open(script, true);
  ASSERT_NE(display, nullptr);
  script.asked.clear();
  display->ShowAgain();
  EXPECT_EQ(script.shownAgain, 1);
  EXPECT_TRUE(script.asked.empty());
}

// A fixed run between the frames it shows: drawn and finished, not shown, and the next
// one shown is shown whole.
TEST_F(DisplayTest, AFrameEndedUnshownHasTheNextShownWhole) {
  DisplayScript script;
  auto display = Open(script, false);
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(Frame(*display, 400, 300));
  ASSERT_TRUE(display->BeginFrame());
  display->EndFrameUnshown();
  EXPECT_EQ(script.shown.size(), 1u);
  ASSERT_TRUE(Frame(*display, 400, 300));
  ASSERT_EQ(script.shown.size(), 2u);
  EXPECT_TRUE(script.shown[1].whole);
}

// Opening: at the window's size, or the scene's while it has told none; refused for a
// window larger than a frame may have, and for a presenter without memory.
TEST_F(DisplayTest, OpensAtTheWindowsSizeOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::optional<PixelSize> drawable;
    bool ownsMemory, hasMemory;
    std::optional<PixelSize> frame;  // nothing: not opened
    const char* why;
  };
  const Case cases[] = {
      {"at the window's size", kLarger, true, true, kLarger, ""},
      {"no size told yet", std::nullopt, false, true, kScene, ""},
      {"too large", kBeyondTheLimit, false, true, std::nullopt,
       "the window is 20000 x 10000 pixels, more than the 134 million a frame may have"},
      {"no memory", kScene, true, false, std::nullopt, "the CPU back-end cannot start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayScript script;
    script.drawable = c.drawable;
    script.hasMemory = c.hasMemory;
    std::string why;
    auto display = Display::WithPresenter(std::make_unique<ScriptedWindow>(script), kScene,
                                          std::make_unique<ScriptedPresenter>(script, c.ownsMemory), why);
    EXPECT_EQ(why, c.why);
    ASSERT_EQ(display != nullptr, c.frame.has_value());
    if (!display) continue;
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(display->Backend().ReadPixels(rgb, width, height));
    EXPECT_EQ((PixelSize{width, height}), *c.frame);
  }
}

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
// the scene fitted into it, every frame drawn.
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

// The real animation through the display while the window changes: `before(frame,
// script)` sets the window for each frame. The pictures of the frames in `kept`.
template <typename Fn>
std::vector<std::pair<int, Picture>> RunThroughDisplay(bool ownsMemory, int frames, const std::vector<int>& kept,
                                                       Fn before) {
  DisplayScript script;
  std::string why;
  auto display = Display::WithPresenter(std::make_unique<ScriptedWindow>(script), kScene,
                                        std::make_unique<ScriptedPresenter>(script, ownsMemory), why);
  EXPECT_NE(display, nullptr) << why;
  Animation animation;
  StartAnimation(animation, kSeed);
  std::vector<std::pair<int, Picture>> pictures;
  for (int frame = 1; frame <= frames; ++frame) {
    before(frame, script);
    display->BeginFrame();
    RunFrameBody(animation);
    display->EndFrame();
    if (std::find(kept.begin(), kept.end(), frame) != kept.end()) pictures.emplace_back(frame, ReadBack(display->Backend()));
  }
  return pictures;
}

// Hidden for one frame, a while, and until the very last frame: the frames seen again
// are those of a window never hidden, with memory of its own or the presenter's.
TEST_F(DisplayTest, FramesSeenAgainAreTheFramesOfAWindowNeverHidden) {
  struct Case {
    int hideAt, showAt, frames;
  } cases[] = {{20, 60, 80}, {30, 31, 40}, {5, 200, 201}};
  for (const bool ownsMemory : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "hidden from frame " << c.hideAt << " to " << c.showAt
                                      << (ownsMemory ? ", the presenter's memory" : ""));
      const auto pictures = RunThroughDisplay(ownsMemory, c.frames, {c.frames}, [&](int frame, DisplayScript& script) {
        if (frame == c.hideAt) script.state = WindowState::Hidden;
        if (frame == c.showAt) script.state = WindowState::Shown;
      });
      ASSERT_EQ(pictures.size(), 1u);
      EXPECT_TRUE(pictures[0].second == RenderedAtSize(c.frames, kScene));
    }
  }
}

// The scale changes between frames (a window moved between outputs of 100 %, 200 % and
// 150 %): each frame after a change is already drawn at the new size, and is exactly the
// picture lumora-render draws at that size for that frame; the animation goes on as if
// nothing happened.
TEST_F(DisplayTest, EachFrameIsDrawnWholeAtTheWindowsSizeOfItsMoment) {
  struct Step {
    int firstFrame;
    PixelSize drawable;
  };
  const Step steps[] = {{1, kScene}, {21, {1600, 1200}}, {41, {1200, 900}}, {51, kScene}, {56, {1920, 1080}}};
  const std::vector<int> checked = {20, 21, 40, 41, 50, 51, 56, 60};
  const auto sizeAt = [&](int frame) {
    PixelSize size = kScene;
    for (const Step& step : steps) {
      if (step.firstFrame <= frame) size = step.drawable;
    }
    return size;
  };
  for (const bool ownsMemory : {false, true}) {
    SCOPED_TRACE(ownsMemory ? "the presenter's memory" : "the back-end's own memory");
    const auto pictures =
        RunThroughDisplay(ownsMemory, 60, checked, [&](int frame, DisplayScript& script) { script.drawable = sizeAt(frame); });
    ASSERT_EQ(pictures.size(), checked.size());
    for (const auto& [frame, picture] : pictures) {
      const PixelSize size = sizeAt(frame);
      SCOPED_TRACE(testing::Message() << "frame " << frame << " at " << lumora_test::SizeText(size));
      EXPECT_EQ((PixelSize{picture.width, picture.height}), size);
      EXPECT_TRUE(picture == RenderedAtSize(frame, size)) << "differs from the picture drawn at that size throughout";
    }
  }
}

// A back-end that draws at the window's size by itself (SDL's renderer): never remade,
// only its viewport and the quads' scale follow the window; textures made once however
// often the window hides.
class ViewportSpy final : public gfx::RenderBackend {
 public:
  std::vector<gfx::PixelViewport> viewports;
  std::vector<gfx::SpriteQuad> quads;
  int texturesMade = 0, clears = 0, finished = 0;
  const char* Name() const override { return "spy"; }
  std::uint32_t ContextGeneration() const override { return generation_; }
  bool MakeTexture(gfx::Image& image) override {
    ++texturesMade;
    image.texture = this;
    image.textureGeneration = generation_;
    image.textureWidth = gfx::TextureSide(image.width);
    image.textureHeight = gfx::TextureSide(image.height);
    return true;
  }
  void SetViewport(const gfx::PixelViewport& viewport) override { viewports.push_back(viewport); }
  void Clear(std::uint8_t, std::uint8_t, std::uint8_t) override { ++clears; }
  void DrawSprite(const gfx::Image&, const gfx::SpriteQuad& quad, gfx::BlendMode) override { quads.push_back(quad); }
  void FinishFrame() override { ++finished; }
  bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }

 private:
  const std::uint32_t generation_ = gfx::NewContextGeneration();
};

TEST_F(DisplayTest, ABackEndThatFollowsByItselfKeepsDrawingWithTheViewScaled) {
  DisplayScript script;
  auto spy = std::make_unique<ViewportSpy>();
  ViewportSpy* backend = spy.get();
  auto display = Display::WithBackend(std::make_unique<ScriptedWindow>(script), kScene, std::move(spy));
  Animation animation;
  StartAnimation(animation, kSeed);
  const auto frame = [&] {
    display->BeginFrame();
    RunFrameBody(animation);
    display->EndFrame();
  };
  frame();
  frame();
  const std::vector<gfx::SpriteQuad> atScale1 = backend->quads;
  script.drawable = kLarger;
  backend->quads.clear();
  script.asked.clear();

  frame();
  EXPECT_EQ(script.asked, (std::vector<std::string>{"seen", "size"})) << "no presenter to ask";
  EXPECT_EQ(&display->Backend(), backend);
  EXPECT_EQ(backend->viewports, (std::vector<gfx::PixelViewport>{{0, 0, 800, 600}, {0, 0, 1600, 1200}}));
  // The third frame's six oldest sprites are the first frame's points again, smaller but
  // on the same centres: now twice as far from the origin.
  ASSERT_GE(backend->quads.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(backend->quads[i].x0 + backend->quads[i].x1, 2.0f * (atScale1[i].x0 + atScale1[i].x1));
    EXPECT_FLOAT_EQ(backend->quads[i].y0 + backend->quads[i].y1, 2.0f * (atScale1[i].y0 + atScale1[i].y1));
  }

  // Hidden every other pair of frames: only the frames seen are cleared and finished,
  // and the sprite's texture is made once.
  for (int f = 0; f < 30; ++f) {
    script.state = f % 4 < 2 ? WindowState::Shown : WindowState::Hidden;
    frame();
  }
  EXPECT_EQ(backend->clears, 3 + 16);
  EXPECT_EQ(backend->finished, 3 + 16);
  EXPECT_EQ(backend->texturesMade, 1);
}

// A display whose own back-end can draw no more hands over to a presenter mid-run: the
// frames after are drawn on the processor at the new window's size, the first shown
// whole, and are exactly the frames lumora-render draws at that size, the drawing state
// (the glow's additive blend) having stayed as the animation set it.
TEST_F(DisplayTest, AHandOverToAPresenterDrawsTheSameFramesOnTheProcessor) {
  DisplayScript before, after;
  before.drawable = kScene;
  after.drawable = kLarger;
  auto display = Display::WithBackend(std::make_unique<ScriptedWindow>(before), kScene, std::make_unique<ViewportSpy>());
  Animation animation;
  StartAnimation(animation, kSeed);
  const auto frame = [&] {
    EXPECT_TRUE(display->BeginFrame());
    RunFrameBody(animation);
    display->EndFrame();
  };
  for (int f = 1; f <= 30; ++f) frame();
  std::string why;
  ASSERT_TRUE(display->HandOverToPresenter(std::make_unique<ScriptedWindow>(after),
                                           std::make_unique<ScriptedPresenter>(after, false), why))
      << why;
  EXPECT_STREQ(display->Backend().Name(), "cpu");
  before.asked.clear();
  for (int f = 31; f <= 40; ++f) frame();
  EXPECT_TRUE(before.asked.empty()) << "the old window asked after the hand-over";
  ASSERT_EQ(after.shown.size(), 10u);
  EXPECT_TRUE(after.shown[0].whole);
  EXPECT_FALSE(after.shown[1].whole);
  EXPECT_EQ(after.shown.back().size, kLarger);
  EXPECT_TRUE(ReadBack(display->Backend()) == RenderedAtSize(40, kLarger));
}

// A hand-over that cannot have its CPU back-end leaves the display as it was.
TEST_F(DisplayTest, AHandOverWithoutACpuBackEndChangesNothing) {
  DisplayScript before, after;
  after.drawable = kBeyondTheLimit;
  auto spy = std::make_unique<ViewportSpy>();
  const ViewportSpy* backend = spy.get();
  auto display = Display::WithBackend(std::make_unique<ScriptedWindow>(before), kScene, std::move(spy));
  std::string why;
  EXPECT_FALSE(display->HandOverToPresenter(std::make_unique<ScriptedWindow>(after),
                                            std::make_unique<ScriptedPresenter>(after, false), why));
  EXPECT_EQ(why, "the window is 20000 x 10000 pixels, more than the 134 million a frame may have");
  EXPECT_EQ(&display->Backend(), backend);
  before.asked.clear();
  EXPECT_TRUE(display->BeginFrame());
  display->EndFrame();
  EXPECT_EQ(before.asked, (std::vector<std::string>{"seen", "size"}));
  EXPECT_EQ(backend->finished, 1);
}

}  // namespace
