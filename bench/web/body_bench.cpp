// The frame body in a browser: the page's build of the animation, timed body by body at
// a canvas size given in the address (?width=W&height=H&frames=N), after the trails have
// filled, with the copy to a canvas timed apart. The figures go to Module.bench for the
// script that drives the browser (bench/web/bench_web.py).
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "anim/frame.h"
#include "anim/scene.h"
#include "gfx/backends/cpu.h"
#include "gfx/graphics.h"
#include "gfx/raster/kernel.h"
#include "platform/display/presenter.h"

namespace {

constexpr std::uint32_t kSeed = 6;
constexpr int kFillFrames = 400;  // bodies before timing: every trail at its full length

// clang-format off
EM_JS(int, QueryNumber, (const char* name, int fallback), {
  const value = new URLSearchParams(location.search).get(UTF8ToString(name));
  return value === null ? fallback : parseInt(value, 10);
});
EM_JS(void, Publish, (const char* json), { Module.bench = JSON.parse(UTF8ToString(json)); });
// clang-format on

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

// The run, a slice at a time so that the browser stays responsive to whoever watches.
struct Run {
  int frames = 0, filled = 0;
  std::unique_ptr<gfx::CpuBackend> backend;
  std::unique_ptr<platform::Presenter> canvas;
  Animation animation;
  std::vector<double> body, present;
};
Run* run = nullptr;

constexpr double kSliceMs = 100.0;

void Finish() {
  char json[256];
  std::snprintf(json, sizeof json,
                "{\"kernel\":\"%s\",\"frames\":%d,\"bodyMedianMs\":%.4f,\"bodyP90Ms\":%.4f,"
                "\"presentMedianMs\":%.4f}",
                gfx::raster::KernelName(gfx::raster::BestKernel()), run->frames, Median(run->body),
                Quantile(run->body, 0.9), Median(run->present));
  Publish(json);
}

void Slice(void* /*unused*/) {
  const double end = emscripten_get_now() + kSliceMs;
  while (emscripten_get_now() < end) {
    if (run->filled < kFillFrames) {
      RunFrameBody(run->animation);
      gfx::FinishFrame();
      ++run->filled;
      continue;
    }
    if (static_cast<int>(run->body.size()) == run->frames) return Finish();
    const double start = emscripten_get_now();
    RunFrameBody(run->animation);
    const double drawn = emscripten_get_now();
    gfx::FinishFrame();
    run->canvas->Present(run->backend->FinishedFrame());
    const double shown = emscripten_get_now();
    run->body.push_back(drawn - start);
    run->present.push_back(shown - drawn);
  }
  emscripten_set_timeout(Slice, 0.0, nullptr);
}

}  // namespace

int main() {
  run = new Run;  // lives as long as the page
  const int width = QueryNumber("width", kSceneWidth), height = QueryNumber("height", kSceneHeight);
  run->frames = std::max(1, QueryNumber("frames", 300));
  run->backend = gfx::CreateCpuBackend(width, height);
  std::string why;
  run->canvas = platform::CreatePresenter(nullptr, width, height, why);
  gfx::SetRenderBackend(run->backend.get());
  gfx::SetView(gfx::FitView(kSceneWidth, kSceneHeight, width, height));
  StartAnimation(run->animation, kSeed);
  emscripten_set_timeout(Slice, 0.0, nullptr);
  return 0;
}
