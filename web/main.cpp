// Lumora in a web page: the program's start-up and frame body, paced by the page's
// ticks and shown on its canvas, which fills the viewport's largest 4:3 area at its
// physical pixels. With ?frames=F the page instead runs F frame bodies as fast as it can
// (seed and toggles as lumora-render takes them) and shows frame F.
#include <memory>
#include <string>

#include "anim/frame.h"
#include "assets/glow_image.h"
#include "gfx/backends/cpu.h"
#include "gfx/graphics.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/web/keyboard.h"
#include "platform/web/page.h"
#include "platform/web/pointer.h"
#include "platform/web/ticker.h"
#include "web/page_canvas.h"
#include "web/page_options.h"

namespace {

constexpr double kTickPeriodMs = 16.0;  // the program's frame timer: rate 60, period truncated
constexpr double kSliceMs = 50.0;       // a fixed run gives the browser a turn this often

struct Page {
  PageOptions options;
  std::unique_ptr<gfx::RenderBackend> backend;
  Animation animation;
  platform::web::PageStatus status;
  std::size_t nextToggle = 0;  // into options.toggles, for a fixed run
  bool showPresents = true;    // false while a fixed run is between slices
  bool canvasBehind = false;   // frames went by unshown: the next one shown is copied whole
};

Page* page = nullptr;  // lives as long as the page: the browser calls back into it

void Present() {
  page->showPresents = true;
  gfx::PresentFrame();
}

void RunBody() {
  RunFrameBody(page->animation);
  ++page->status.bodies;
}

// One tick of the live animation, in the program's order: the keys and taps noticed
// while it waited (any number of them in one tick toggle once, as Space does in the
// program), then clear, update and draw phases, and present.
void OnTick(void* /*unused*/) {
  const std::int32_t spaces = platform::web::KeyHit(platform::kKeySpace);
  const std::int32_t taps = platform::web::TapHits();
  if (spaces != 0 || taps != 0) page->animation.moving = !page->animation.moving;
  RunBody();
  Present();
  page->status.moving = page->animation.moving;
  platform::web::PublishStatus(page->status);
}

// A slice of a fixed run: frame bodies, each presented and followed by its toggle as in
// lumora-render, until the slice's time is up; the canvas shows the slice's last frame.
void RunSlice(void* /*unused*/) {
  const std::int32_t frames = *page->options.frames;
  const auto& toggles = page->options.toggles;
  const double sliceEnd = platform::web::NowMs() + kSliceMs;
  while (page->status.bodies < frames) {
    RunBody();
    const std::int32_t frame = page->status.bodies;
    const bool showIt = frame == frames || platform::web::NowMs() >= sliceEnd;
    page->showPresents = showIt;
    gfx::PresentFrame();
    // Space noticed at the end of this frame: the walkers stop or go on from the next.
    if (page->nextToggle < toggles.size() && toggles[page->nextToggle] == frame) {
      page->animation.moving = !page->animation.moving;
      ++page->nextToggle;
    }
    if (showIt) break;
  }
  page->status.moving = page->animation.moving;
  page->status.finished = page->status.bodies == frames;
  platform::web::PublishStatus(page->status);
  if (!page->status.finished) platform::web::CallSoon(RunSlice, nullptr);
}

void ShowOnCanvas(const gfx::CpuFrame& frame) {
  if (!page->showPresents) {
    page->canvasBehind = true;
    return;
  }
  platform::web::ShowFrameOnCanvas(frame, page->canvasBehind);
  page->canvasBehind = false;
}

// The program's start-up, less the window and the timer: the query read, the drawing
// back-end installed, the animation started. False, with the page told why, when the
// animation cannot run.
bool StartUp() {
  const ParsedPageOptions parsed = ParsePageQuery(platform::web::PageQuery());
  if (!parsed.error.empty()) {
    platform::web::ShowPageError("Lumora: " + parsed.error);
    return false;
  }
  page->options = parsed.options;
  page->backend = CreatePageCanvasBackend(ShowOnCanvas);
  gfx::SetRenderBackend(page->backend.get());
  StartAnimation(page->animation, page->options.seed.value_or(platform::MillisecondClock()));
  // Loaded now rather than with the first trail point only to report a failure.
  if (!EnsureGlowImage()) {
    platform::web::ShowPageError("Lumora: the glow sprite could not be decoded");
    return false;
  }
  return true;
}

}  // namespace

int main() {
  page = new Page;  // never freed: the page's callbacks use it until the tab closes
  if (!StartUp()) return 0;
  platform::web::ListenToKeys();
  platform::web::ListenToTaps();
  platform::web::TakeKeyboardFocus();
  if (page->options.frames) {
    platform::web::CallSoon(RunSlice, nullptr);
    return 0;
  }
  // A viewer who asked for less motion starts the comets with Space or a tap.
  if (platform::web::PrefersReducedMotion()) page->animation.moving = false;
  page->status.moving = page->animation.moving;
  // The first frame at once, then one a tick.
  RunBody();
  Present();
  platform::web::PublishStatus(page->status);
  platform::web::StartTicks(kTickPeriodMs, OnTick, nullptr);
  return 0;
}
