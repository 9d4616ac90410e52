// Benchmarks of one steady-state frame (clear + 306 sprites): the CPU back-end with each
// kernel, pixman as the library anchor, the double-precision reference, the memory floor
// (the pixels alone, read and written once per sprite); the accuracy of each against that
// reference; and the animation's own phases without rasterising.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "anim/frame.h"
#include "anim/line_point.h"
#include "anim/scene.h"
#include "anim/settings.h"
#include "bench/memory_floor.h"
#include "bench/steady_frame.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/null.h"
#include "gfx/backends/recording.h"
#include "gfx/graphics.h"
#include "gfx/raster/reference_raster.h"
#if defined(LUMORA_HAVE_PIXMAN)
#include "bench/pixman_frame.h"
#endif

namespace bench {
namespace {

using gfx::raster::Kernel;

// A CPU back-end with the sprite's texture made, ready to replay the frame. Each frame
// is finished as for a presenter; where it lives is noted so that the cold case can
// evict it.
struct CpuRenderer {
  std::unique_ptr<gfx::CpuBackend> backend;
  gfx::Image sprite;
  const std::uint32_t* framePixels = nullptr;
  std::size_t frameBytes = 0;

  explicit CpuRenderer(Kernel kernel)
      : backend(gfx::CreateCpuBackendWithKernel(kFrameWidth, kFrameHeight, kernel)), sprite(GetSteadyFrame().sprite) {
    if (backend) backend->MakeTexture(sprite);
  }
  void Draw() {
    backend->Clear(0, 0, 0);
    for (const gfx::SpriteQuad& q : GetSteadyFrame().quads) backend->DrawSprite(sprite, q, gfx::BlendMode::Additive);
    backend->FinishFrame();
    const gfx::CpuFrame frame = backend->FinishedFrame();
    framePixels = frame.pixels;
    frameBytes = std::size_t(frame.pitch) * frame.height * 4;
  }
  std::vector<std::uint8_t> Rgb() {
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    backend->ReadPixels(rgb, w, h);
    return rgb;
  }
};

reference::RgbFrame DrawReference() {
  reference::RgbFrame frame(kFrameWidth, kFrameHeight);
  for (const gfx::SpriteQuad& q : GetSteadyFrame().quads) reference::DrawAdditive(frame, GetSteadyFrame().sprite, q);
  return frame;
}

const reference::RgbFrame& ReferenceFrame() {
  static const reference::RgbFrame frame = DrawReference();
  return frame;
}

const std::vector<bool>& CoveredPixels() {
  static const std::vector<bool> mask = reference::CoveredMask(kFrameWidth, kFrameHeight, GetSteadyFrame().quads);
  return mask;
}

void ReportAccuracy(benchmark::State& state, const std::vector<std::uint8_t>& rgb) {
  const reference::Difference d = reference::Compare(rgb, ReferenceFrame(), CoveredPixels());
  state.counters["largest"] = d.largest;
  state.counters["mean_abs"] = d.meanAbsolute;
  state.counters["bias"] = d.meanSigned;
  state.counters["samples"] = static_cast<double>(d.samples);
}

void CpuFrame(benchmark::State& state, Kernel kernel) {
  CpuRenderer renderer(kernel);
  if (!renderer.backend) return state.SkipWithError("kernel not available on this CPU");
  for (auto _ : state) {
    renderer.Draw();
    benchmark::ClobberMemory();
  }
  state.counters["sprites"] = static_cast<double>(GetSteadyFrame().quads.size());
}

// As the program meets it: 16 ms after the last frame, the frame is no longer in any
// cache. Evicting it is not timed.
void CpuFrameCold(benchmark::State& state, Kernel kernel) {
  CpuRenderer renderer(kernel);
  if (!renderer.backend) return state.SkipWithError("kernel not available on this CPU");
  renderer.Draw();
  for (auto _ : state) {
    state.PauseTiming();
    EvictFromCaches(renderer.framePixels, renderer.frameBytes);
    state.ResumeTiming();
    renderer.Draw();
    benchmark::ClobberMemory();
  }
}

// Paused and faded: nothing was drawn last frame and nothing is now, so clearing and
// presenting have nothing to do.
void CpuIdleFrame(benchmark::State& state) {
  CpuRenderer renderer(gfx::raster::BestKernel());
  renderer.Draw();
  for (int frame = 0; frame < 2; ++frame) {  // the last sprites cleared and presented
    renderer.backend->Clear(0, 0, 0);
    renderer.backend->FinishFrame();
  }
  for (auto _ : state) {
    renderer.backend->Clear(0, 0, 0);
    renderer.backend->FinishFrame();
    benchmark::ClobberMemory();
  }
}

// The floor under any rasteriser: every covered pixel read, added to and written back,
// once per sprite covering it, with the frame in cache (hot) or evicted before each pass.
void MemoryFloorBench(benchmark::State& state, bool cold) {
  MemoryFloor floor(GetSteadyFrame().quads, kFrameWidth, kFrameHeight);
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      floor.EvictFrame();
      state.ResumeTiming();
    }
    floor.AddOnce();
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = static_cast<double>(floor.TouchedPixels());
}

void CpuAccuracy(benchmark::State& state, Kernel kernel) {
  CpuRenderer renderer(kernel);
  if (!renderer.backend) return state.SkipWithError("kernel not available on this CPU");
  for (auto _ : state) renderer.Draw();
  ReportAccuracy(state, renderer.Rgb());
}

void ReferenceFrameBench(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DrawReference());
}

#if defined(LUMORA_HAVE_PIXMAN)
void PixmanFrameBench(benchmark::State& state, PixmanArrangement arrangement) {
  PixmanFrame frame(GetSteadyFrame(), arrangement);
  for (auto _ : state) {
    frame.Draw();
    benchmark::ClobberMemory();
  }
}

void PixmanAccuracy(benchmark::State& state, PixmanArrangement arrangement) {
  PixmanFrame frame(GetSteadyFrame(), arrangement);
  for (auto _ : state) frame.Draw();
  ReportAccuracy(state, frame.Rgb());
}
#endif

// The animation's phases in their steady state, with a back-end that draws nothing.
gfx::NullBackend& NullTarget() {
  static gfx::NullBackend backend;
  return backend;
}

// One frame body per iteration: clear, six walker updates, 306 points drawn and faded.
void FrameBodyNull(benchmark::State& state) {
  Animation& animation = *GetSteadyFrame().animation;
  gfx::SetRenderBackend(&NullTarget());
  gfx::SetBlend(gfx::BlendMode::Additive);
  for (auto _ : state) RunFrameBody(animation);
  state.counters["points"] = static_cast<double>(points.size());
  gfx::SetRenderBackend(nullptr);
}

// The update phase alone: six walkers step and each makes a point, which is then
// released again (newest last) so that the list keeps its steady length.
void UpdatePhase(benchmark::State& state) {
  Animation& animation = *GetSteadyFrame().animation;
  for (auto _ : state) {
    for (auto& drawer : animation.drawers) drawer->Update();
    for (std::size_t i = 0; i < animation.drawers.size(); ++i) points.pop_back();
  }
  state.counters["points"] = static_cast<double>(points.size());
}

// A frame size the heavier settings are measured at: the window's, and a full-HD screen
// with the scene drawn 1.8 times as large, as the saver draws it.
struct FrameSize {
  const char* name;
  int width, height;
};
constexpr FrameSize kSettingsSizes[] = {{"800x600", kSceneWidth, kSceneHeight}, {"1920x1080", 1920, 1080}};

constexpr std::uint32_t kSettingsSeed = 6;

// Starts the animation with `settings` on the installed back-end, drawn at `size`, and
// runs it into its steady state: a trail's length of frames.
void StartSteady(Animation& animation, const AnimationSettings& settings, const FrameSize& size) {
  gfx::SetView(gfx::FitView(kSceneWidth, kSceneHeight, size.width, size.height));
  StartAnimation(animation, kSettingsSeed, settings);
  for (std::int32_t frame = 0; frame <= settings.trail; ++frame) {
    RunFrameBody(animation);
    gfx::FinishFrame();
  }
}

// A whole frame in the steady state of `settings` at `size`, drawn by the CPU back-end
// with the best kernel on up to `threads` threads: clear, the walkers' updates, every
// live point rasterised, the present. Wall time. Starts an animation of its own, so it
// runs after the benchmarks of the steady frame.
void SettingsFrame(benchmark::State& state, AnimationSettings settings, FrameSize size, int threads) {
  auto backend = gfx::CreateCpuBackendWithDrawing(size.width, size.height, gfx::raster::BestKernel(),
                                                  gfx::CpuDrawing{threads});
  gfx::SetRenderBackend(backend.get());
  Animation animation;
  StartSteady(animation, settings, size);
  for (auto _ : state) {
    RunFrameBody(animation);
    gfx::FinishFrame();
  }
  state.counters["points"] = static_cast<double>(points.size() + animation.drawers.size());
  points.clear();
  gfx::SetRenderBackend(nullptr);
}

// The memory floor of one steady frame of `settings` at `size`: its sprites recorded, then
// every pixel they cover read, raised and written once per sprite covering it.
void SettingsFloor(benchmark::State& state, AnimationSettings settings, FrameSize size) {
  gfx::RecordingBackend recorder;
  gfx::SetRenderBackend(&recorder);
  Animation animation;
  StartSteady(animation, settings, size);
  recorder.sprites.clear();
  RunFrameBody(animation);
  gfx::SetRenderBackend(nullptr);
  std::vector<gfx::SpriteQuad> quads;
  for (const gfx::RecordedSprite& sprite : recorder.sprites) quads.push_back(sprite.quad);
  points.clear();
  MemoryFloor floor(quads, size.width, size.height);
  for (auto _ : state) {
    floor.AddOnce();
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = static_cast<double>(floor.TouchedPixels());
  state.counters["sprites"] = static_cast<double>(quads.size());
}

void RegisterAll() {
  // "best": the kernel the program draws with on this CPU.
  const std::pair<std::string, Kernel> kernels[] = {{"scalar", Kernel::Scalar},
                                                    {"sse2", Kernel::Sse2},
                                                    {"avx2", Kernel::Avx2},
                                                    {"avx512", Kernel::Avx512},
                                                    {"best", gfx::raster::BestKernel()}};
  for (const auto& [name, kernel] : kernels) {
    benchmark::RegisterBenchmark(("cpu_frame/" + name).c_str(), CpuFrame, kernel)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("cpu_accuracy/" + name).c_str(), CpuAccuracy, kernel)->Iterations(1);
  }
  benchmark::RegisterBenchmark("cpu_frame_cold/best", CpuFrameCold, gfx::raster::BestKernel())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cpu_idle_frame", CpuIdleFrame)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("memory_floor/hot", MemoryFloorBench, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("memory_floor/cold", MemoryFloorBench, true)->Unit(benchmark::kMillisecond);
#if defined(LUMORA_HAVE_PIXMAN)
  const std::pair<const char*, PixmanArrangement> arrangements[] = {
      {"solid_through_sprite_a8", PixmanArrangement::SolidThroughSpriteMask},
      {"sprite_through_tint_ca", PixmanArrangement::SpriteThroughTintMask}};
  for (const auto& [name, arrangement] : arrangements) {
    benchmark::RegisterBenchmark((std::string("pixman_frame/") + name).c_str(), PixmanFrameBench, arrangement)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("pixman_accuracy/") + name).c_str(), PixmanAccuracy, arrangement)
        ->Iterations(1);
  }
#endif
  benchmark::RegisterBenchmark("reference_frame", ReferenceFrameBench)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("anim/update_phase", UpdatePhase)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("anim/frame_body_null", FrameBodyNull)->Unit(benchmark::kMicrosecond);
  const std::pair<const char*, AnimationSettings> settings[] = {
      {"default", {}}, {"comets24_trail100", {.comets = 24, .trail = 100}}, {"comets60_trail255", {.comets = 60, .trail = 255}}};
  for (const FrameSize& size : kSettingsSizes) {
    for (const auto& [name, chosen] : settings) {
      for (const int threads : {1, 2}) {
        const std::string row = std::string("settings_frame/") + name + "/" + size.name + "/threads:" +
                                std::to_string(threads);
        benchmark::RegisterBenchmark(row.c_str(), SettingsFrame, chosen, size, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
    const std::string floor = std::string("settings_floor/comets60_trail255/") + size.name;
    benchmark::RegisterBenchmark(floor.c_str(), SettingsFloor, AnimationSettings{.comets = 60, .trail = 255}, size)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  bench::GetSteadyFrame();  // record the scene before anything is timed
  bench::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
