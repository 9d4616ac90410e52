// lumora-render: the Lumora animation without a window, frame for frame as the program
// runs it, written out as PNG pictures and CSV traces.
#include <chrono>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "anim/command_line.h"
#include "anim/frame.h"
#include "anim/frame_loop.h"
#include "anim/frame_rate_overlay.h"
#include "anim/line_point.h"
#include "anim/scene.h"
#include "anim/space_script.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/null.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"
#include "platform/core/process_start.h"
#include "platform/core/processors.h"
#include "gfx/graphics.h"
#include "tools/frames_folder.h"
#include "tools/on_demand_backend.h"
#include "tools/output_file.h"
#include "tools/output_file_os.h"
#include "tools/png_writer.h"
#include "tools/progress.h"
#include "tools/render_options.h"
#include "tools/same_file.h"
#include "tools/y4m_video.h"
#include "lumora_version.h"

namespace {

constexpr const char* kProgram = "lumora-render";
constexpr int kExitInternal = 1;
constexpr int kExitUsage = 2;  // bad command line or an output that cannot be written

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "lumora-render: %s\n", message.c_str());
  return status;
}

// Everything the run writes, opened before the first frame so that an unwritable target
// is reported at once.
struct Outputs {
  OutputStream trace;
  OutputStream counts;
  OutputStream png;
  OutputStream video;
  FramesFolder frames;
  int width = kSceneWidth, height = kSceneHeight;  // the pictures' pixels (--size)
  bool PixelsEveryFrame() const { return frames.Active() || video.Active(); }
  bool WantsPixels() const { return png.Active() || PixelsEveryFrame(); }
};

std::vector<NamedOutput> NamedOutputs(const RenderOptions& options) {
  std::vector<NamedOutput> named;
  for (const auto& [option, path] : {std::pair{"--png", &options.pngPath}, std::pair{"--video", &options.videoPath},
                                     std::pair{"--trace", &options.tracePath}, std::pair{"--counts", &options.countsPath}}) {
    if (!path->empty()) named.push_back({option, *path});
  }
  return named;
}

// Pictures and video are bytes no terminal should receive.
std::string RefuseBinaryToTerminal(const RenderOptions& options) {
  if (!output_os::IsTerminal(1)) return {};
  for (const auto& [option, path] : {std::pair{"--png", &options.pngPath}, std::pair{"--video", &options.videoPath}}) {
    if (*path == "-") return std::string(option) + ": standard output is a terminal; redirect it or give a file name";
  }
  return {};
}

bool OpenOutputs(const RenderOptions& options, Outputs& outputs, std::string& error) {
  error = RefuseBinaryToTerminal(options);
  if (error.empty()) error = FindSharedFile(NamedOutputs(options), options.framesDir);
  if (!error.empty()) return false;
  std::string why;
  const auto open = [&](OutputStream& stream, const std::string& path, const char* option) {
    if (path.empty() || stream.Open(path, why)) return true;
    error = std::string(option) + ": " + why;
    return false;
  };
  if (!open(outputs.trace, options.tracePath, "--trace") || !open(outputs.counts, options.countsPath, "--counts") ||
      !open(outputs.png, options.pngPath, "--png") || !open(outputs.video, options.videoPath, "--video")) {
    return false;
  }
  if (!options.framesDir.empty() && !outputs.frames.Prepare(options.framesDir, why)) {
    error = "--frames-dir: " + why;
    return false;
  }
  // Headers only now, so that a refused command line prints nothing on standard output.
  for (const auto& [stream, header] : {std::pair{&outputs.trace, "frame,walker,x,y\n"},
                                      std::pair{&outputs.counts, "frame,drawn,live\n"}}) {
    if (!stream->Active()) continue;
    std::fputs(header, stream->Stream());
    stream->NoteWrite();
  }
  outputs.width = options.width;
  outputs.height = options.height;
  if (outputs.video.Active()) {
    const std::string header = Y4mHeader(outputs.width, outputs.height, LoopStepPeriod(options.settings));
    std::fputs(header.c_str(), outputs.video.Stream());
    outputs.video.NoteWrite();
  }
  return true;
}

// Frame numbers count in 64 bits: the loop steps past the last frame, which may be the
// largest 32-bit one.
using FrameNumber = std::int64_t;
static_assert(static_cast<FrameNumber>(kMaxFrames) + 1 > kMaxFrames, "the frame counter must outgrow --frames");

// One row per point made this frame. They are the newest `created` points, at the back
// of `points` in walker order: points never leave the list in the frame that made them.
void WriteTraceRows(OutputStream& stream, FrameNumber frame, std::int32_t created) {
  auto point = std::prev(points.end(), created);
  for (std::int32_t walker = 0; walker < created; ++walker, ++point) {
    std::fprintf(stream.Stream(), "%lld,%d,%.9g,%.9g\n", static_cast<long long>(frame), walker,
                 static_cast<double>((*point)->x), static_cast<double>((*point)->y));
    stream.NoteWrite();
  }
}

bool ReadFrame(gfx::RenderBackend& backend, const Outputs& outputs, std::vector<std::uint8_t>& rgb,
               std::string& error) {
  int width = 0;
  int height = 0;
  if (!backend.ReadPixels(rgb, width, height) || width != outputs.width || height != outputs.height) {
    error = "the drawing back-end could not read back its frame";
    return false;
  }
  return true;
}

// Without a picture to write the pixels are never looked at: the null back-end takes
// the same drawing calls and skips the rasterising. With one, only the frames that are
// written are rasterised (RunFrames says which).
std::unique_ptr<gfx::RenderBackend> MakeBackend(const Outputs& outputs, const RenderOptions& options) {
  if (!outputs.WantsPixels()) return std::make_unique<gfx::NullBackend>();
  const gfx::CpuDrawing drawing{platform::DrawingThreadsOrAll(options.threads)};
  auto backend = std::make_unique<OnDemandBackend>(
      gfx::CreateCpuBackendWithDrawing(outputs.width, outputs.height, options.kernel, drawing));
  return backend;
}

// A progress line needs a terminal on standard error that is not also taking the output.
bool ShowsProgress(const RenderOptions& options) {
  constexpr std::int32_t kLongRun = 300;  // frames; shorter runs end before progress matters
  const bool longRun = !options.framesDir.empty() || !options.videoPath.empty() || options.frames > kLongRun;
  return longRun && output_os::IsTerminal(2) && !output_os::SameTerminal(1, 2);
}

struct Failure {
  int status = 0;
  std::string message;
};

bool Fails(Failure& failure, int status, std::string message) {
  failure = {status, std::move(message)};
  return false;
}

// Per-frame work with the pictures: the buffers live across frames, the video's planes
// from one frame to the next.
struct FrameBuffers {
  std::vector<std::uint8_t> rgb;
  std::optional<Yuv420Frames> video;
  std::vector<PixelArea> changed;
};

// Whether frame `frame` is rasterised: every frame the program shows (with the power
// setting every drawEvery-th) when every shown frame is written, and the last for --png.
bool Rasterised(const Outputs& outputs, const RenderOptions& options, FrameNumber frame) {
  const bool shown = FrameIsDrawn(options.settings, frame);
  return (shown && outputs.PixelsEveryFrame()) || (frame == options.frames && outputs.png.Active());
}

// The CPU back-end behind `backend` and the frame it finished last.
gfx::CpuFrame FinishedCpuFrame(gfx::RenderBackend& backend) {
  return static_cast<const gfx::CpuBackend&>(static_cast<OnDemandBackend&>(backend).Inner()).FinishedFrame();
}

// What the frame just finished changed, kept until the video takes a frame: the frames
// it leaves out (the power setting's) clear what the one before drew.
void NoteVideoChanges(gfx::RenderBackend& backend, FrameBuffers& buffers) {
  for (const gfx::Rect& rect : FinishedCpuFrame(backend).dirty) {
    buffers.changed.push_back({rect.x, rect.y, rect.width, rect.height});
  }
}

// The video's next frame, converted where it changed since the frame it took before.
void WriteVideoFrame(Outputs& outputs, gfx::RenderBackend& backend, FrameBuffers& buffers) {
  const gfx::CpuFrame frame = FinishedCpuFrame(backend);
  if (!buffers.video) buffers.video.emplace(MatrixForHeight(outputs.height), outputs.width, outputs.height);
  buffers.video->Convert(frame.pixels, frame.pitch, buffers.changed);
  buffers.changed.clear();
  WriteY4mFrame(outputs.video.Stream(), buffers.video->Planes());
  outputs.video.NoteWrite();
}

// The frame has been finished (presented): the frames folder and the video take the
// frames the program shows, the PNG the last.
bool WritePictures(Outputs& outputs, gfx::RenderBackend& backend, FrameNumber frame, bool last, bool shown,
                   FrameBuffers& buffers, Failure& failure) {
  if (outputs.video.Active()) NoteVideoChanges(backend, buffers);
  const bool everyShown = shown && outputs.PixelsEveryFrame();
  const bool png = last && outputs.png.Active();
  if (!everyShown && !png) return true;
  std::string error;
  if (everyShown && outputs.video.Active()) WriteVideoFrame(outputs, backend, buffers);
  if (!(everyShown && outputs.frames.Active()) && !png) return true;
  if (!ReadFrame(backend, outputs, buffers.rgb, error)) return Fails(failure, kExitInternal, error);
  if (everyShown && outputs.frames.Active() &&
      !outputs.frames.Write(frame, buffers.rgb, outputs.width, outputs.height, error)) {
    return Fails(failure, kExitUsage, "--frames-dir: " + error);
  }
  if (png && !WritePngRgb(outputs.png.Stream(), buffers.rgb, outputs.width, outputs.height, error)) {
    return Fails(failure, kExitUsage, "--png: " + outputs.png.CannotWriteHere(error));
  }
  return true;
}

// Writes what frame `frame` owes to each output: its trace rows, its counts row, its
// picture in the frames folder and the video and, for the last frame, the PNG. Stops at
// the first failed write, with the system's reason.
bool WriteFrameOutputs(Outputs& outputs, gfx::RenderBackend& backend, FrameNumber frame, bool last, bool shown,
                       const FrameCounts& counts, FrameBuffers& buffers, Failure& failure) {
  if (outputs.trace.Active()) WriteTraceRows(outputs.trace, frame, counts.created);
  if (outputs.counts.Active()) {
    std::fprintf(outputs.counts.Stream(), "%lld,%d,%d\n", static_cast<long long>(frame), counts.drawn, counts.live);
    outputs.counts.NoteWrite();
  }
  if (!WritePictures(outputs, backend, frame, last, shown, buffers, failure)) return false;
  std::string error;
  for (const auto& [option, stream] : {std::pair{"--trace: ", &outputs.trace}, std::pair{"--counts: ", &outputs.counts},
                                       std::pair{"--video: ", &outputs.video}, std::pair{"--png: ", &outputs.png}}) {
    if (!stream->Check(error)) return Fails(failure, kExitUsage, option + error);
  }
  return true;
}

// When frame `frame` is shown, on the millisecond clock of the video: one frame period a frame.
std::uint32_t FrameTimeMs(FrameNumber frame) {
  constexpr auto kPeriodMs = std::chrono::duration_cast<std::chrono::milliseconds>(kFramePeriod).count();
  return static_cast<std::uint32_t>(frame * kPeriodMs);
}

bool RunFrames(const RenderOptions& options, std::uint32_t seed, Outputs& outputs, gfx::RenderBackend& backend,
               Failure& failure) {
  // The program's start-up, less the window, the title and the timer.
  gfx::SetRenderBackend(&backend);
  gfx::SetView(gfx::FitView(kSceneWidth, kSceneHeight, outputs.width, outputs.height));
  Animation animation;
  StartAnimation(animation, seed, options.settings);
  FrameRateOverlay overlay;  // counts frames on the clock they are made for: one a frame period
  auto* onDemand = dynamic_cast<OnDemandBackend*>(&backend);
  Progress progress(ShowsProgress(options), options.frames);
  FrameBuffers buffers;
  SpaceScript space(options.toggles);
  for (FrameNumber frame = 1; frame <= options.frames; ++frame) {
    const bool last = frame == options.frames;
    const bool shown = FrameIsDrawn(options.settings, frame);
    if (onDemand != nullptr) onDemand->SetDrawing(Rasterised(outputs, options, frame));
    const FrameCounts counts = RunFrameBody(animation);
    if (options.settings.fps && (shown || last)) overlay.Frame(FrameTimeMs(frame));
    gfx::FinishFrame();
    if (!WriteFrameOutputs(outputs, backend, frame, last, shown, counts, buffers, failure)) return false;
    space.FrameEnded(frame, animation);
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

// The seed asked for, or the clock's, said on standard error so the run can be repeated.
std::uint32_t ChooseSeed(const RenderOptions& options) {
  if (options.seed) return *options.seed;
  const std::uint32_t seed = platform::MillisecondClock();
  std::fprintf(stderr, "lumora-render: seed %u\n", static_cast<unsigned>(seed));
  return seed;
}

int Render(const RenderOptions& options) {
  // Checked whether or not pixels are asked for, so a command line means the same either way.
  if (!gfx::raster::KernelAvailable(options.kernel)) {
    return Fail(kExitUsage, std::string("--kernel: this processor cannot run the ") +
                                gfx::raster::KernelName(options.kernel) + " kernel");
  }
  Outputs outputs;
  std::string error;
  if (!OpenOutputs(options, outputs, error)) return Fail(kExitUsage, error);
  const std::uint32_t seed = ChooseSeed(options);

  Failure failure;
  {
    const InstalledBackend backend(MakeBackend(outputs, options));
    if (!RunFrames(options, seed, outputs, *backend, failure)) return Fail(failure.status, failure.message);
  }
  for (const auto& [option, stream] : {std::pair{"--png: ", &outputs.png}, std::pair{"--video: ", &outputs.video},
                                       std::pair{"--trace: ", &outputs.trace}, std::pair{"--counts: ", &outputs.counts}}) {
    if (!stream->Finish(error)) return Fail(kExitUsage, option + error);
  }
  if (!outputs.frames.Finish(error)) return Fail(kExitUsage, "--frames-dir: " + error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::FillMissingStandardStreams();
  const ParsedOptions parsed = ParseRenderOptions(argc, argv);
  if (!parsed.error.empty()) {
    platform::WriteStandardError(UsageErrorText(kProgram, parsed.error));
    return kExitUsage;
  }
  for (const std::string& warning : parsed.warnings) std::fprintf(stderr, "lumora-render: warning: %s\n", warning.c_str());
  if (parsed.options.help || parsed.options.version) {
    const std::string text = parsed.options.help ? RenderUsage() : lumora::VersionText(kProgram);
    return platform::PrintText(kProgram, text) ? 0 : kExitUsage;
  }
  RemoveTemporariesOnSignals();
  try {
    return Render(parsed.options);
  } catch (const std::bad_alloc&) {
    return Fail(kExitInternal, "out of memory");
  } catch (const std::exception& exception) {
    return Fail(kExitInternal, exception.what());
  }
}
