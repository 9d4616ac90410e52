// A window's few frame buffers taking turns with a compositor: the display drawing the
// real animation into whichever buffer is free (given to it at the start of each frame), each buffer brought up to date first, must hand over every
// frame exactly as a frame of its own draws it, whatever the compositor holds and
// releases; with every buffer held a frame is dropped, never waited for.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/frame.h"
#include "assets/glow_image.h"
#include "gfx/backends/cpu.h"
#include "gfx/graphics.h"
#include "gfx/raster/raster.h"
#include "platform/display/buffer_ring.h"
#include "platform/display/display.h"

namespace {

using platform::BufferRing;

// Small, so that every frame's buffer can be kept; the scene is fitted into it as on a window.
constexpr int kWidth = 400, kHeight = 300;
constexpr int kSceneWidth = 800, kSceneHeight = 600;
constexpr std::uint32_t kSeed = 6;
constexpr int kFrames = 70;

using Pixels = std::vector<std::uint32_t>;

// What is drawn: the animation, whose trails cover the same tiles from one frame to the
// next, or one glow jumping between far corners, so that a buffer holding an older frame
// shows it wherever it was not brought up to date.
enum class Scene { Animation, JumpingGlow };

void DrawScene(Scene scene, Animation& animation, int frame) {
  if (scene == Scene::Animation) {
    RunFrameBody(animation);
    return;
  }
  constexpr float kSpots[][2] = {{100, 100}, {700, 100}, {100, 500}, {700, 500}, {400, 300}};
  const auto& spot = kSpots[frame % std::size(kSpots)];
  gfx::ClearScreen();
  gfx::DrawImage(*glowImage, spot[0], spot[1]);
}

// Every frame as a CPU back-end with a frame of its own draws it.
std::vector<Pixels> ReferenceFrames(Scene scene) {
  std::vector<Pixels> frames;
  auto backend = gfx::CreateCpuBackend(kWidth, kHeight);
  gfx::SetRenderBackend(backend.get());
  gfx::SetView(gfx::FitView(kSceneWidth, kSceneHeight, kWidth, kHeight));
  Animation animation;
  StartAnimation(animation, kSeed);
  for (int frame = 1; frame <= kFrames; ++frame) {
    DrawScene(scene, animation, frame);
    gfx::FinishFrame();
    const gfx::CpuFrame finished = backend->FinishedFrame();
    frames.emplace_back(finished.pixels, finished.pixels + static_cast<std::ptrdiff_t>(finished.width) * finished.height);
  }
  gfx::SetRenderBackend(nullptr);
  return frames;
}

// How the compositor lets go of buffers: it holds each presented buffer until `keep` later
// ones were presented (1: released at the next commit, as most do), and during the frames
// in [stallFrom, stallTo) it releases nothing at all.
struct Compositor {
  const char* name;
  int keep;
  int stallFrom = 0, stallTo = 0;
};

struct BufferedRun {
  std::map<int, Pixels> shown;  // frame number -> the buffer handed over for it
  int most = 0;                 // buffers made
  std::vector<int> skipped;     // frames that found no free buffer
};

// The Wayland presenter's way with its buffers, without the compositor: ready for a
// frame when a buffer is free, which the frame is then drawn into, brought up to date.
class RingPresenter final : public platform::Presenter {
 public:
  RingPresenter(BufferedRun& run, std::deque<int>& held) : run_(run), held_(held) {}

  bool OwnsFrameMemory() const override { return true; }
  bool ReadyForFrame() override { return Take(); }
  std::uint32_t* FrameMemory(int width, int height) override {
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    return Take() ? buffers_[drawing_].data() : nullptr;
  }
  void Present(const gfx::CpuFrame& frame) override {
    EXPECT_EQ(frame.pixels, buffers_[drawing_].data());
    ring_.Presented(drawing_, frame.dirty);
    held_.push_back(drawing_);
    drawing_ = -1;
    run_.shown[frame_] = Pixels(frame.pixels, frame.pixels + kWidth * kHeight);
  }
  void ShowAgain() override {}

  BufferRing& Ring() { return ring_; }
  void StartFrame(int frame) { frame_ = frame; }

 private:
  // The buffer drawn into until it is presented; false when every one is held.
  bool Take() {
    if (drawing_ >= 0) return true;
    const auto turn = ring_.Take();
    if (!turn) {
      run_.skipped.push_back(frame_);
      return false;
    }
    if (turn->from >= 0 && turn->from != turn->buffer) {
      platform::CopyRects(turn->copy, buffers_[turn->from].data(), buffers_[turn->buffer].data(), kWidth);
    }
    drawing_ = turn->buffer;
    run_.most = std::max(run_.most, ring_.Count());
    return true;
  }

  BufferedRun& run_;
  std::deque<int>& held_;  // by the compositor, the oldest first
  BufferRing ring_{kWidth, kHeight, 2, 3};
  std::vector<Pixels> buffers_ = std::vector<Pixels>(3, Pixels(kWidth * kHeight + gfx::raster::kRowSlack, 0));
  int drawing_ = -1;
  int frame_ = 0;
};

// A window of kWidth x kHeight, always shown.
class ShownWindow final : public platform::DisplayWindow {
 public:
  platform::WindowState State() const override { return platform::WindowState::Shown; }
  std::optional<platform::PixelSize> DrawableSize() const override { return platform::PixelSize{kWidth, kHeight}; }
};

BufferedRun DrawThroughBuffers(Scene scene, const Compositor& compositor) {
  BufferedRun run;
  std::deque<int> held;
  auto owned = std::make_unique<RingPresenter>(run, held);
  RingPresenter& presenter = *owned;
  std::string why;
  auto display = platform::Display::WithPresenter(std::make_unique<ShownWindow>(), {kSceneWidth, kSceneHeight},
                                                  std::move(owned), why);
  EXPECT_NE(display, nullptr) << why;
  Animation animation;
  StartAnimation(animation, kSeed);
  for (int frame = 1; frame <= kFrames; ++frame) {
    const bool stalled = frame >= compositor.stallFrom && frame < compositor.stallTo;
    while (!stalled && static_cast<int>(held.size()) > compositor.keep) {
      presenter.Ring().Released(held.front());
      held.pop_front();
    }
    presenter.StartFrame(frame);
    display->BeginFrame();
    DrawScene(scene, animation, frame);
    display->EndFrame();
  }
  return run;
}

TEST(BufferRingTest, EveryFrameHandedOverIsTheFrameDrawnAlone) {
  struct Case {
    Compositor compositor;
    int buffers;         // the most the ring should have needed
    int skippedFrames;   // frames drawn nowhere
  };
  const Case cases[] = {
      {{"releases at the next commit", 1}, 2, 0},
      {{"holds the last two", 2}, 3, 0},
      {{"stalls for ten frames", 1, 20, 30}, 3, 9},
      {{"holds the last two and stalls", 2, 40, 45}, 3, 5},
  };
  for (const Scene scene : {Scene::Animation, Scene::JumpingGlow}) {
    const std::vector<Pixels> reference = ReferenceFrames(scene);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kFrames));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (scene == Scene::Animation ? "the animation, " : "a jumping glow, ")
                                      << c.compositor.name);
      const BufferedRun run = DrawThroughBuffers(scene, c.compositor);
      EXPECT_EQ(run.most, c.buffers);
      EXPECT_EQ(static_cast<int>(run.skipped.size()), c.skippedFrames);
      EXPECT_EQ(run.shown.size() + run.skipped.size(), static_cast<std::size_t>(kFrames));
      for (const auto& [frame, pixels] : run.shown) {
        ASSERT_TRUE(pixels == reference[static_cast<std::size_t>(frame - 1)]) << "frame " << frame;
      }
    }
  }
}

// What a taken buffer must be brought up to: nothing while it holds the newest frame,
// the changes since its own frame while they are remembered, else the whole frame; a
// buffer taken and given back undrawn counts as unknown.
TEST(BufferRingTest, CatchesUpWithTheChangesSinceItsOwnFrame) {
  const gfx::Rect whole{0, 0, 64, 64}, a{0, 0, 8, 8}, b{32, 32, 8, 8};
  BufferRing ring(64, 64, 2, 2);
  auto first = ring.Take();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->copy.empty()) << "nothing presented yet: both are black";
  ring.Presented(first->buffer, std::vector{whole});
  auto second = ring.Take();
  ASSERT_TRUE(second);
  EXPECT_NE(second->buffer, first->buffer);
  EXPECT_EQ(second->from, first->buffer);
  ASSERT_EQ(second->copy.size(), 1u);
  ring.Presented(second->buffer, std::vector{a});
  EXPECT_FALSE(ring.Take()) << "both are held";
  ring.Released(first->buffer);
  auto third = ring.Take();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->buffer, first->buffer);
  ASSERT_EQ(third->copy.size(), 1u);
  EXPECT_EQ(third->copy[0].x, a.x);
  ring.Untake(third->buffer);
  auto again = ring.Take();
  ASSERT_TRUE(again);
  ASSERT_EQ(again->copy.size(), 1u);
  EXPECT_EQ(again->copy[0].width, whole.width) << "an untaken buffer may hold anything";
  ring.Presented(again->buffer, std::vector{b});
  ring.Released(second->buffer);
  auto fourth = ring.Take();
  ASSERT_TRUE(fourth);
  ASSERT_EQ(fourth->copy.size(), 1u);
  EXPECT_EQ(fourth->copy[0].x, b.x);
}

}  // namespace
