// Lumora in a web page: the program's start-up and frame loop, stepped at the page's
// ticks and shown on its canvas, which fills the viewport's largest 4:3 area at its
// physical pixels. With ?frames=F the page instead runs F frame bodies as fast as it can
// (seed and toggles as lumora-render takes them) and shows frame F.
#include <chrono>
#include <memory>
#include <string>

#include "anim/frame.h"
#include "anim/frame_loop.h"
#include "anim/scene.h"
#include "assets/glow_image.h"
#include "platform/core/clock.h"
#include "platform/display/display.h"
#include "platform/display/presenter.h"
#include "platform/web/page.h"
#include "platform/web/page_keys.h"
#include "platform/web/pointer.h"
#include "platform/web/ticker.h"
#include "web/page_options.h"
#include "web/page_window.h"

namespace {

constexpr std::chrono::milliseconds kSlice{50};  // a fixed run gives the browser a turn this often

void BeginPageFrame();
void EndPageFrame();

// The page's side of the frame loop: its display on the canvas, its Space key and taps on
// the canvas, which count as Space (any number of them in one tick toggle once, as Space
// does in the program). Nothing closes a page from a key, and it waits for nothing: the
// browser calls the next step at its tick.
class PageHost final : public LoopHost {
 public:
  void BeginFrame() override { BeginPageFrame(); }
  void EndFrame() override { EndPageFrame(); }
  std::int32_t KeyHits(LoopKey key) override {
    if (key != LoopKey::Space) return 0;
    return platform::web::TakeSpaceHits() + platform::web::TakeTapHits();
  }
  bool CloseRequested() override { return false; }
  std::uint32_t MillisecondsNow() override { return platform::MillisecondClock(); }
};

struct Page {
  PageOptions options;
  std::unique_ptr<platform::Display> display;
  Animation animation;
  PageHost host;
  FrameLoop loop{animation, host};
  platform::web::PageStatus status;
  std::size_t nextToggle = 0;  // into options.toggles, for a fixed run
  bool showPresents = true;    // false while a fixed run is between slices
};

Page* page = nullptr;  // lives as long as the page: the browser calls back into it

void BeginPageFrame() { page->display->BeginFrame(); }

// Ends the frame body just run and, unless a fixed run is between slices, puts it on the
// canvas; after frames that went by unshown, the next one shown is copied whole.
void EndPageFrame() {
  ++page->status.bodies;
  if (page->showPresents) {
    page->display->EndFrame();
  } else {
    page->display->EndFrameUnshown();
  }
}

// One step of the loop: the keys noticed since the last, then the frame.
void Step() {
  page->loop.Step();  // never ends: nothing closes a page from a key
  page->status.moving = page->animation.moving;
  page->status.ticks = platform::web::TicksPassed();
  platform::web::PublishStatus(page->status);
}

void OnTick(void* /*unused*/) { Step(); }

// A slice of a fixed run: frame bodies, each ended and followed by its toggle as in
// lumora-render, until the slice's time is up; the canvas shows the slice's last frame.
void RunSlice(void* /*unused*/) {
  const std::int32_t frames = *page->options.frames;
  const auto& toggles = page->options.toggles;
  const platform::SteadyTime sliceEnd = platform::SteadyNow() + kSlice;
  while (page->status.bodies < frames) {
    BeginPageFrame();
    RunFrameBody(page->animation);
    const std::int32_t frame = page->status.bodies + 1;
    const bool showIt = frame == frames || platform::SteadyNow() >= sliceEnd;
    page->showPresents = showIt;
    EndPageFrame();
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

// The display on the page's canvas: the CPU back-end at the canvas's backing size, its
// frames shown by the canvas presenter. Nothing, with the reason in `why`, when it
// cannot start.
std::unique_ptr<platform::Display> OpenPageDisplay(std::string& why) {
  const platform::PixelSize scene{kSceneWidth, kSceneHeight};
  auto canvas = platform::CreatePresenter(nullptr, kSceneWidth, kSceneHeight, why);
  if (canvas == nullptr) return nullptr;
  return platform::Display::WithPresenter(std::make_unique<PageWindow>(), scene, std::move(canvas), why);
}

// The program's start-up, less the window and the timer: the query read, the display
// opened on the canvas, the animation started. False, with the page told why, when the
// animation cannot run.
bool StartUp() {
  const ParsedPageOptions parsed = ParsePageQuery(platform::web::PageQuery());
  if (!parsed.error.empty()) {
    platform::web::ShowPageError("Lumora: " + parsed.error);
    return false;
  }
  page->options = parsed.options;
  std::string why;
  page->display = OpenPageDisplay(why);
  if (page->display == nullptr) {
    platform::web::ShowPageError("Lumora: " + why);
    return false;
  }
  StartAnimation(page->animation, page->options.seed.value_or(platform::MillisecondClock()), page->options.settings);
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
  // The first frame at once, then one a tick.
  Step();
  platform::web::StartTicks(kFramePeriod, OnTick, nullptr);
  return 0;
}
