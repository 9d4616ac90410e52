// lumora-render: the Lumora animation without a window, frame for frame as the program
// runs it, written out as PNG pictures and CSV traces.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "anim/frame.h"
#include "anim/line_point.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/null.h"
#include "platform/clock.h"
#include "gfx/graphics.h"
#include "tools/frames_folder.h"
#include "tools/output_file.h"
#include "tools/png_writer.h"
#include "tools/progress.h"
#include "tools/render_options.h"

#ifndef LUMORA_VERSION
#define LUMORA_VERSION "unknown"
#endif

namespace {

constexpr int kWidth = 800;  // the program's drawing area, pixels
constexpr int kHeight = 600;
constexpr int kExitInternal = 1;
constexpr int kExitUsage = 2;  // bad command line or an output that cannot be written

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "lumora-render: %s\n", message.c_str());
  return status;
}

// A CSV output: a whole-or-nothing file, or standard output for "-".
class CsvOutput {
 public:
  bool Open(const std::string& path, std::string& error) {
    if (path == "-") {
      stream_ = stdout;
      return true;
    }
    file_ = std::make_unique<OutputFile>();
    if (!file_->Open(path, error)) return false;
    stream_ = file_->Stream();
    return true;
  }

  void WriteLine(const char* text) {
    if (stream_ != nullptr) std::fprintf(stream_, "%s\n", text);
  }

  std::FILE* Stream() const { return stream_; }

  bool Finish(std::string& error) {
    if (file_) return file_->Commit(error);
    if (stream_ != nullptr && (std::fflush(stream_) != 0 || std::ferror(stream_))) {
      error = "cannot write standard output";
      return false;
    }
    return true;
  }

 private:
  std::FILE* stream_ = nullptr;  // null: not asked for
  std::unique_ptr<OutputFile> file_;
};

// Everything the run writes, opened before the first frame so that an unwritable target
// is reported at once.
struct Outputs {
  CsvOutput trace;
  CsvOutput counts;
  std::unique_ptr<OutputFile> png;
  FramesFolder frames;
  bool WantsPixels() const { return png != nullptr || frames.Active(); }
};

bool OpenOutputs(const RenderOptions& options, Outputs& outputs, std::string& error) {
  std::string why;
  const auto fail = [&](const char* option) {
    error = std::string(option) + ": " + why;
    return false;
  };
  if (!options.tracePath.empty() && !outputs.trace.Open(options.tracePath, why)) return fail("--trace");
  if (!options.countsPath.empty() && !outputs.counts.Open(options.countsPath, why)) return fail("--counts");
  if (!options.pngPath.empty()) {
    outputs.png = std::make_unique<OutputFile>();
    if (!outputs.png->Open(options.pngPath, why)) return fail("--png");
  }
  if (!options.framesDir.empty() && !outputs.frames.Prepare(options.framesDir, why)) return fail("--frames-dir");
  // Headers only now, so that a refused command line prints nothing on standard output.
  outputs.trace.WriteLine("frame,walker,x,y");
  outputs.counts.WriteLine("frame,drawn,live");
  return true;
}

// One row per point made this frame. They are the newest `created` points, at the back
// of `points` in walker order: points never leave the list in the frame that made them.
void WriteTraceRows(std::FILE* stream, std::int32_t frame, std::int32_t created) {
  auto point = std::prev(points.end(), created);
  for (std::int32_t walker = 0; walker < created; ++walker, ++point) {
    std::fprintf(stream, "%d,%d,%.9g,%.9g\n", frame, walker, static_cast<double>((*point)->x),
                 static_cast<double>((*point)->y));
  }
}

bool ReadFrame(gfx::RenderBackend& backend, std::vector<std::uint8_t>& rgb, std::string& error) {
  int width = 0;
  int height = 0;
  if (!backend.ReadPixels(rgb, width, height) || width != kWidth || height != kHeight) {
    error = "the drawing back-end could not read back its frame";
    return false;
  }
  return true;
}

std::unique_ptr<gfx::RenderBackend> MakeBackend(bool wantsPixels) {
  // Without a picture to write the pixels are never looked at: the null back-end takes
  // the same drawing calls and skips the rasterising.
  if (!wantsPixels) return std::make_unique<gfx::NullBackend>();
  return gfx::CreateCpuBackend(kWidth, kHeight);
}

bool ShowsProgress(const RenderOptions& options) {
  constexpr std::int32_t kLongRun = 300;  // frames; shorter runs end before progress matters
  return isatty(STDERR_FILENO) && (!options.framesDir.empty() || options.frames > kLongRun);
}

struct Failure {
  int status = 0;
  std::string message;
};

bool Fails(Failure& failure, int status, std::string message) {
  failure = {status, std::move(message)};
  return false;
}

// Writes what frame `frame` owes to each output: its trace rows, its counts row, its
// picture in the frames folder and, for the last frame, the PNG.
bool WriteFrameOutputs(Outputs& outputs, gfx::RenderBackend& backend, std::int32_t frame, bool last,
                       const FrameCounts& counts, std::vector<std::uint8_t>& rgb, Failure& failure) {
  std::string error;
  if (outputs.trace.Stream() != nullptr) WriteTraceRows(outputs.trace.Stream(), frame, counts.created);
  if (outputs.counts.Stream() != nullptr) {
    std::fprintf(outputs.counts.Stream(), "%d,%d,%d\n", frame, counts.drawn, counts.live);
  }
  if (outputs.frames.Active() || (last && outputs.png)) {
    if (!ReadFrame(backend, rgb, error)) return Fails(failure, kExitInternal, error);
  }
  if (outputs.frames.Active() && !outputs.frames.Write(frame, rgb, kWidth, kHeight, error)) {
    return Fails(failure, kExitUsage, "--frames-dir: " + error);
  }
  if (last && outputs.png) {
    if (!WritePngRgb(outputs.png->Stream(), rgb, kWidth, kHeight, error)) {
      return Fails(failure, kExitUsage, "--png: " + CannotWrite(outputs.png->Path(), error));
    }
    if (!outputs.png->Commit(error)) return Fails(failure, kExitUsage, "--png: " + error);
  }
  return true;
}

bool RunFrames(const RenderOptions& options, Outputs& outputs, gfx::RenderBackend& backend, Failure& failure) {
  // The program's start-up, less the window, the title and the timer.
  gfx::SetRenderBackend(&backend);
  Animation animation;
  StartAnimation(animation, options.seed.value_or(platform::MillisecondClock()));
  Progress progress(ShowsProgress(options), options.frames);
  std::vector<std::uint8_t> rgb;
  auto toggle = options.toggles.begin();
  for (std::int32_t frame = 1; frame <= options.frames; ++frame) {
    const FrameCounts counts = RunFrameBody(animation);
    if (!WriteFrameOutputs(outputs, backend, frame, frame == options.frames, counts, rgb, failure)) return false;
    gfx::PresentFrame();
    // Space noticed at the end of this frame: the walkers stop or go on from the next.
    if (toggle != options.toggles.end() && *toggle == frame) {
      animation.moving = !animation.moving;
      ++toggle;
    }
    progress.Show(frame);
  }
  return true;
}

// Keeps the back-end installed in the drawing layer exactly as long as it lives.
class InstalledBackend {
 public:
  explicit InstalledBackend(std::unique_ptr<gfx::RenderBackend> backend) : backend_(std::move(backend)) {}
  ~InstalledBackend() { gfx::SetRenderBackend(nullptr); }
  InstalledBackend(const InstalledBackend&) = delete;
  InstalledBackend& operator=(const InstalledBackend&) = delete;
  gfx::RenderBackend& operator*() const { return *backend_; }

 private:
  std::unique_ptr<gfx::RenderBackend> backend_;
};

int Render(const RenderOptions& options) {
  Outputs outputs;
  std::string error;
  if (!OpenOutputs(options, outputs, error)) return Fail(kExitUsage, error);

  Failure failure;
  {
    const InstalledBackend backend(MakeBackend(outputs.WantsPixels()));
    if (!RunFrames(options, outputs, *backend, failure)) return Fail(failure.status, failure.message);
  }
  if (!outputs.trace.Finish(error)) return Fail(kExitUsage, "--trace: " + error);
  if (!outputs.counts.Finish(error)) return Fail(kExitUsage, "--counts: " + error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseRenderOptions(argc, argv);
  if (!parsed.error.empty()) return Fail(kExitUsage, parsed.error);
  if (parsed.options.help) {
    std::fputs(RenderUsage().c_str(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::printf("lumora-render %s\n", LUMORA_VERSION);
    return 0;
  }
  RemoveTemporariesOnSignals();
  try {
    return Render(parsed.options);
  } catch (const std::exception& exception) {
    return Fail(kExitInternal, exception.what());
  }
}
