// The CPU back-end drawing in tiles on several threads: the same bytes and the same
// changed rectangles as one thread drawing each sprite whole, whatever the number of
// threads, the order tiles are handed out in and the kernel; and the drawing threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/glow_image.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/drawing_threads.h"
#include "gfx/graphics.h"
#include "tests/gfx/cpu_fixtures.h"

namespace {

using gfx::BlendMode;
using gfx::SpriteQuad;
using Kernel = gfx::raster::Kernel;

// `count` sprites anywhere in and around a width x height frame, from 1 to `largest`
// pixels wide, every tint and alpha byte.
std::vector<SpriteQuad> RandomSprites(std::mt19937& random, int count, int width, int height, float largest) {
  std::uniform_real_distribution<float> x(-80.0f, width + 80.0f), y(-80.0f, height + 80.0f), side(1.0f, largest);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<SpriteQuad> quads;
  for (int i = 0; i < count; ++i) {
    const float left = x(random), top = y(random), s = side(random);
    quads.push_back(SpriteQuad{left, top, left + s, top + s, 1.0f, 1.0f, std::uint8_t(byte(random)),
                               std::uint8_t(byte(random)), std::uint8_t(byte(random)), std::uint8_t(byte(random))});
  }
  return quads;
}

// One frame of a sequence: what happens before its sprites, and where they go.
struct FrameStep {
  enum Start { ClearBlack, ClearGrey, NoClear } start;
  gfx::PixelViewport viewport;  // empty: the whole frame
  int sprites;
  bool newMemory = false;  // drawn into other memory holding the last frame, as a window's buffers take turns
};

// What a back-end gave for each frame of a sequence: its pixels and changed rectangles.
struct Finished {
  std::vector<std::vector<std::uint32_t>> pixels;
  std::vector<std::vector<gfx::Rect>> dirty;
};

// Draws `steps` with `sprites[i]` for step i, finishing each frame, and keeps what it finished.
Finished DrawSequence(int width, int height, Kernel kernel, const gfx::CpuDrawing& drawing,
                      const std::vector<FrameStep>& steps, const std::vector<std::vector<SpriteQuad>>& sprites) {
  std::vector<std::uint32_t> memory[2];
  auto backend = gfx::CreateCpuBackendWithDrawing(width, height, kernel, drawing);
  gfx::Image image = GlowSprite();
  EXPECT_TRUE(backend->MakeTexture(image));
  Finished finished;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const FrameStep& step = steps[i];
    if (step.newMemory) {
      const gfx::CpuFrame last = backend->FinishedFrame();
      auto& next = memory[i % 2];
      next.assign(gfx::CpuFrameMemoryPixels(width, height), 0);
      std::copy_n(last.pixels, std::size_t(width) * height, next.data());
      backend->DrawInto(next.data());
    }
    if (step.start == FrameStep::ClearBlack) backend->Clear(0, 0, 0);
    if (step.start == FrameStep::ClearGrey) backend->Clear(90, 140, 200);
    backend->SetViewport(step.viewport.width > 0 ? step.viewport : gfx::PixelViewport{0, 0, width, height});
    for (const SpriteQuad& quad : sprites[i]) backend->DrawSprite(image, quad, BlendMode::Additive);
    backend->FinishFrame();
    const gfx::CpuFrame frame = backend->FinishedFrame();
    finished.pixels.emplace_back(frame.pixels, frame.pixels + std::size_t(width) * height);
    finished.dirty.emplace_back(frame.dirty.begin(), frame.dirty.end());
  }
  return finished;
}

// "" when two sequences agree, else the first frame and pixel where they do not.
std::string FirstDifference(const Finished& got, const Finished& want, int width) {
  for (std::size_t f = 0; f < want.pixels.size(); ++f) {
    const auto mismatch = std::mismatch(want.pixels[f].begin(), want.pixels[f].end(), got.pixels[f].begin());
    if (mismatch.first != want.pixels[f].end()) {
      const auto at = mismatch.first - want.pixels[f].begin();
      return "frame " + std::to_string(f) + ", pixel " + std::to_string(at % width) + ", " + std::to_string(at / width) +
             ": " + std::to_string(*mismatch.second) + " instead of " + std::to_string(*mismatch.first);
    }
    const auto sameRect = [](const gfx::Rect& a, const gfx::Rect& b) {
      return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    if (!std::equal(want.dirty[f].begin(), want.dirty[f].end(), got.dirty[f].begin(), got.dirty[f].end(), sameRect)) {
      return "frame " + std::to_string(f) + ": other changed rectangles";
    }
  }
  return "";
}

// Frames drawn in tiles on 1, 2, 3 and 8 threads, their tiles handed out costliest first
// and in shuffled orders, against the same frames drawn by one thread sprite by sprite.
TEST(CpuThreads, TilesOnAnyNumberOfThreadsGiveTheSameFramesAsOneThreadDrawingEachSpriteWhole) {
  const struct {
    const char* what;
    int width, height;
    float largest;  // sprite side, pixels
    std::vector<FrameStep> steps;
  } cases[] = {
      {"clears, drawing over the last frame, a new clear colour",
       300,
       200,
       160.0f,
       {{FrameStep::ClearBlack, {}, 150},
        {FrameStep::ClearBlack, {}, 40},
        {FrameStep::NoClear, {}, 60},
        {FrameStep::ClearBlack, {}, 0},
        {FrameStep::ClearGrey, {}, 120},
        {FrameStep::ClearGrey, {}, 0}}},
      {"a viewport with an offset, then the whole frame again",
       333,
       251,
       160.0f,
       {{FrameStep::ClearBlack, {17, 9, 250, 201}, 150}, {FrameStep::ClearBlack, {}, 100}}},
      {"a frame wider than the widest tile, drawn into memory taking turns",
       2200,
       90,
       160.0f,
       {{FrameStep::ClearBlack, {}, 200},
        {FrameStep::ClearBlack, {}, 200, true},
        {FrameStep::NoClear, {}, 50, true}}},
      // More sprites than one drawing keeps: the first ones are drawn before the rest come.
      {"more sprites than a drawing holds", 200, 150, 6.0f, {{FrameStep::ClearBlack, {}, 70000}}},
  };
  std::random_device device;
  for (const auto& c : cases) {
    const unsigned seed = device();
    SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
    std::mt19937 random(seed);
    std::vector<std::vector<SpriteQuad>> sprites;
    for (const FrameStep& step : c.steps) {
      sprites.push_back(RandomSprites(random, step.sprites, c.width, c.height, c.largest));
    }
    for (Kernel kernel : AvailableKernels()) {
      SCOPED_TRACE(gfx::raster::KernelName(kernel));
      // A scalar kernel is slow: fewer sprites tell the same.
      if (kernel == Kernel::Scalar && sprites.front().size() > 1000) continue;
      const Finished whole = DrawSequence(c.width, c.height, kernel, gfx::CpuDrawing{1}, c.steps, sprites);
      for (int threads : {1, 2, 3, 8}) {
        for (const std::uint32_t order : {0u, std::uint32_t(random() | 1)}) {
          SCOPED_TRACE(testing::Message() << threads << " threads, order " << order);
          const gfx::CpuDrawing tiled{threads, 0, order};
          EXPECT_EQ(FirstDifference(DrawSequence(c.width, c.height, kernel, tiled, c.steps, sprites), whole, c.width),
                    "");
        }
      }
    }
  }
}

// The program's own frames at a heavy setting, past the size from which threads draw.
TEST(CpuThreads, AHeavyFrameOfTheAnimationDrawsAlikeOnOneThreadAndOnSeveral) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  // Sprites of the program's sizes at 1920 x 1080: 86 to 115 pixels wide.
  std::uniform_real_distribution<float> x(0.0f, 1920.0f), y(0.0f, 1080.0f), side(86.0f, 115.0f);
  std::vector<SpriteQuad> quads;
  for (int i = 0; i < 8000; ++i) {
    const float cx = x(random), cy = y(random), s = side(random);
    quads.push_back(SpriteQuad{cx - s / 2, cy - s / 2, cx + s / 2, cy + s / 2, 1.0f, 1.0f, 255, 128, 40,
                               std::uint8_t(255 - i % 51 * 5)});
  }
  const std::vector<FrameStep> steps{{FrameStep::ClearBlack, {}, 0}, {FrameStep::ClearBlack, {}, 0}};
  const std::vector<std::vector<SpriteQuad>> sprites{quads, {quads.begin(), quads.begin() + 7000}};
  const Kernel kernel = gfx::raster::BestKernel();
  const Finished whole = DrawSequence(1920, 1080, kernel, gfx::CpuDrawing{1}, steps, sprites);
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    EXPECT_EQ(FirstDifference(DrawSequence(1920, 1080, kernel, gfx::CpuDrawing{threads}, steps, sprites), whole, 1920),
              "");
  }
}

TEST(DrawingThreads, EveryItemIsWorkedOnceByNoMoreThreadsThanAskedFor) {
  gfx::DrawingThreads pool(4);
  ASSERT_EQ(pool.Count(), gfx::ThreadsThisBuildRuns(4));
  const struct {
    int items, threads;
  } cases[] = {{0, 4}, {1, 4}, {3, 4}, {1000, 4}, {1000, 2}, {1000, 1}, {50, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items on " << c.threads << " threads");
    std::vector<std::atomic<int>> worked(c.items);
    std::vector<std::atomic<int>> byThread(pool.Count());
    pool.Run(c.items, c.threads, [&](int thread, int item) {
      ++worked[item];
      ++byThread[thread];
    });
    for (int item = 0; item < c.items; ++item) ASSERT_EQ(worked[item].load(), 1) << "item " << item;
    const int allowed = std::min({c.threads, pool.Count(), std::max(c.items, 1)});
    for (int thread = allowed; thread < pool.Count(); ++thread) EXPECT_EQ(byThread[thread].load(), 0) << thread;
  }
}

TEST(DrawingThreads, AFailingItemStopsTheRunAndItsExceptionReachesTheCaller) {
  gfx::DrawingThreads pool(3);
  std::atomic<int> worked{0};
  const auto fail = [&](int, int item) {
    if (item == 10) throw std::runtime_error("item 10");
    ++worked;
  };
  EXPECT_THROW(pool.Run(100000, 3, fail), std::runtime_error);
  EXPECT_LT(worked.load(), 100000 - 1);
  // The pool is whole again for the next run.
  std::atomic<int> again{0};
  pool.Run(100, 3, [&](int, int) { ++again; });
  EXPECT_EQ(again.load(), 100);
}

}  // namespace
