// A window's few frame buffers taking turns with a compositor: the CPU back-end drawing
// the real animation into whichever buffer is free (given to it at the start of each
// frame, as the display does), each buffer brought up to date first, must hand over every
// frame exactly as a frame of its own draws it, whatever the compositor holds and
// releases; with every buffer held a frame is dropped, never waited for.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/frame.h"
#include "assets/glow_image.h"
#include "gfx/backends/cpu.h"
#include "gfx/graphics.h"
#include "gfx/raster/raster.h"
#include "platform/display/buffer_ring.h"
#include "platform/display/seen_only.h"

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

BufferedRun DrawThroughBuffers(Scene scene, const Compositor& compositor) {
  BufferRing ring(kWidth, kHeight, 2, 3);
  std::vector<Pixels> buffers(3, Pixels(kWidth * kHeight + gfx::raster::kRowSlack, 0));
  std::deque<int> held;  // by the compositor, the oldest first
  int frame = 0, drawing = -1;
  BufferedRun run;
  // Before the first frame the back-end draws into a buffer that is never shown; every
  // frame then starts with a free buffer given to it, or is dropped.
  Pixels unshown(kWidth * kHeight + gfx::raster::kRowSlack, 0);
  auto owned = gfx::CreateCpuBackendInMemory(unshown.data(), kWidth, kHeight);
  gfx::CpuBackend* cpu = owned.get();
  auto startFrame = [&]() {
    const auto turn = ring.Take();
    if (!turn) {
      run.skipped.push_back(frame);
      return false;
    }
    if (turn->from >= 0 && turn->from != turn->buffer) {
      platform::CopyRects(turn->copy, buffers[turn->from].data(), buffers[turn->buffer].data(), kWidth);
    }
    drawing = turn->buffer;
    run.most = std::max(run.most, ring.Count());
    cpu->DrawInto(buffers[drawing].data());
    return true;
  };
  platform::SeenOnlyBackend backend(std::move(owned), startFrame);
  gfx::SetRenderBackend(&backend);
  gfx::SetView(gfx::FitView(kSceneWidth, kSceneHeight, kWidth, kHeight));
  Animation animation;
  StartAnimation(animation, kSeed);
  for (frame = 1; frame <= kFrames; ++frame) {
    const bool stalled = frame >= compositor.stallFrom && frame < compositor.stallTo;
    while (!stalled && static_cast<int>(held.size()) > compositor.keep) {
      ring.Released(held.front());
      held.pop_front();
    }
    DrawScene(scene, animation, frame);
    gfx::FinishFrame();
    if (!backend.Seen()) continue;
    const gfx::CpuFrame shown = cpu->FinishedFrame();
    EXPECT_EQ(shown.pixels, buffers[drawing].data());
    ring.Presented(drawing, shown.dirty);
    held.push_back(drawing);
    run.shown[frame] = Pixels(shown.pixels, shown.pixels + kWidth * kHeight);
  }
  gfx::SetRenderBackend(nullptr);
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
