// Drawing only while the window can be seen: frames run unseen leave the animation where
// it would be, draw and present nothing, and the first frame seen again is the true one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "anim/frame.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/forwarding.h"
#include "gfx/backends/null.h"
#include "gfx/graphics.h"
#include "platform/display/seen_only.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr std::uint32_t kSeed = 6;

struct Sight {
  bool seen = true;
  int seenAgainCalls = 0;
};

// A CPU back-end whose presents are counted.
class PresentedCpu final : public gfx::ForwardingBackend {
 public:
  PresentedCpu() : ForwardingBackend(gfx::CreateCpuBackend(kWidth, kHeight)) {}
  void FinishFrame() override {
    ++presents;
    Inner().FinishFrame();
  }
  int presents = 0;
};

std::vector<std::uint8_t> Pixels(gfx::RenderBackend& backend) {
  std::vector<std::uint8_t> rgb;
  int width = 0, height = 0;
  EXPECT_TRUE(backend.ReadPixels(rgb, width, height));
  return rgb;
}

// Runs frames 1 to `frames` of the animation through `backend`, each followed by a present;
// `beforeFrame(n)` runs before frame n's body.
template <typename Fn>
void RunFrames(gfx::RenderBackend& backend, int frames, Fn beforeFrame) {
  gfx::SetRenderBackend(&backend);
  Animation animation;
  StartAnimation(animation, kSeed);
  for (int frame = 1; frame <= frames; ++frame) {
    beforeFrame(frame);
    RunFrameBody(animation);
    gfx::FinishFrame();
  }
  gfx::SetRenderBackend(nullptr);
}

TEST(SeenOnlyBackend, FramesSeenAgainAreTheFramesOfAWindowNeverHidden) {
  // Hidden for one frame, a while, and until the very last frame.
  struct Case {
    int hideAt, showAt, frames;
  } cases[] = {{20, 60, 80}, {30, 31, 40}, {5, 200, 201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hidden from frame " << c.hideAt << " to " << c.showAt);
    PresentedCpu always;
    RunFrames(always, c.frames, [](int) {});

    auto presented = std::make_unique<PresentedCpu>();
    PresentedCpu& shown = *presented;
    Sight sight;
    platform::SeenOnlyBackend gate(std::move(presented), [&] { return sight.seen; }, [&] { ++sight.seenAgainCalls; });
    int presentsWhileHidden = -1;
    RunFrames(gate, c.frames, [&](int frame) {
      if (frame == c.hideAt) sight.seen = false;
      if (frame == c.showAt) {
        presentsWhileHidden = shown.presents;
        sight.seen = true;
      }
    });
    EXPECT_EQ(presentsWhileHidden, c.hideAt - 1) << "a frame was presented while hidden";
    EXPECT_EQ(shown.presents, always.presents - (c.showAt - c.hideAt));
    EXPECT_EQ(sight.seenAgainCalls, 1);
    EXPECT_EQ(Pixels(shown), Pixels(always));
  }
}

TEST(SeenOnlyBackend, MakesEachTextureOnceAcrossHidingAndShowing) {
  auto null = std::make_unique<gfx::NullBackend>();
  const gfx::NullBackend& behind = *null;
  Sight sight;
  platform::SeenOnlyBackend gate(std::move(null), [&] { return sight.seen; });
  RunFrames(gate, 30, [&](int frame) { sight.seen = frame % 4 < 2; });
  EXPECT_EQ(behind.texturesMade, 1u);
  EXPECT_EQ(behind.clears, 15u);
  EXPECT_EQ(behind.framesFinished, 15u);
  EXPECT_STREQ(gate.Name(), "null");
}

}  // namespace
