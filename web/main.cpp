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
#include "anim/space_script.h"
#include "assets/glow_image.h"
#include "platform/core/clock.h"
#include "platform/web/page.h"
#include "platform/web/page_keys.h"
#include "platform/web/pointer.h"
#include "platform/web/ticker.h"
#include "web/page_drawing.h"
#include "web/page_options.h"

namespace {

constexpr std::chrono::milliseconds kSlice{50};  // a fixed run gives the browser a turn this often

struct Page;

// The page's side of the frame loop: its display on the canvas, its Space key and taps on
// the canvas, which count as Space (any number of them in one tick toggle once, as Space
// does in the program). Nothing closes a page from a key, and it waits for nothing: the
// browser calls the next step at its tick.
class PageHost final : public LoopHost {
 public:
  explicit PageHost(Page& page) : page_(page) {}
  void BeginFrame() override;
  void EndFrame() override;
  std::int32_t KeyHits(LoopKey key) override;
  bool CloseRequested() override { return false; }
  std::uint32_t MillisecondsNow() override { return platform::MillisecondClock(); }

 private:
  Page& page_;
};

// Everything of the running page. It lives as long as the page: the browser calls back
// into it.
struct Page {
  explicit Page(const PageOptions& given) : options(given), space(given.toggles) {}
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  PageOptions options;
  std::unique_ptr<PageDrawing> drawing;
  Animation animation;
  PageHost host{*this};
  FrameLoop loop{animation, host};
  platform::web::SpaceKey spaceKey;
  platform::web::Ticker ticker;
  SpaceScript space;  // a fixed run's Space, as lumora-render takes it
  platform::web::PageStatus status;
  bool showsNext = true;  // false while a fixed run is between the frames it shows
};

// A frame is drawn only when it is shown: a fixed run draws only the frames it shows.
void BeginPageFrame(Page& page) { page.drawing->BeginFrame(page.showsNext); }

// Ends the frame body just run, onto the canvas.
void EndPageFrame(Page& page) {
  ++page.status.bodies;
  std::string why;
  if (!page.drawing->EndFrame(why)) platform::web::ShowPageError("Lumora: " + why);
  page.status.draw = page.drawing->Drawing();
  page.status.framesDrawn = page.drawing->FramesDrawn();
}

void PageHost::BeginFrame() { BeginPageFrame(page_); }
void PageHost::EndFrame() { EndPageFrame(page_); }
std::int32_t PageHost::KeyHits(LoopKey key) {
  if (key != LoopKey::Space) return 0;
  return page_.spaceKey.TakeHits() + platform::web::TakeTapHits();
}

// One step of the loop: the keys noticed since the last, then the frame.
void OnTick(void* data) {
  Page& page = *static_cast<Page*>(data);
  page.loop.Step();  // never ends: nothing closes a page from a key
  page.status.moving = page.animation.moving;
  page.status.ticks = page.ticker.TicksPassed();
  platform::web::PublishStatus(page.status);
}

// A slice of a fixed run: frame bodies, each ended and followed by its Space as in
// lumora-render, until the slice's time is up; the canvas shows the slice's last frame,
// the only one of the slice drawn.
void RunSlice(void* data) {
  Page& page = *static_cast<Page*>(data);
  const std::int32_t frames = *page.options.frames;
  const platform::SteadyTime sliceEnd = platform::SteadyNow() + kSlice;
  while (page.status.bodies < frames) {
    const std::int32_t frame = page.status.bodies + 1;
    const bool showIt = frame == frames || platform::SteadyNow() >= sliceEnd;
    page.showsNext = showIt;
    BeginPageFrame(page);
    RunFrameBody(page.animation);
    EndPageFrame(page);
    page.space.FrameEnded(frame, page.animation);
    if (showIt) break;
  }
  page.status.moving = page.animation.moving;
  page.status.finished = page.status.bodies == frames;
  platform::web::PublishStatus(page.status);
  if (!page.status.finished) platform::web::CallSoon(RunSlice, &page);
}

// The program's start-up, less the window and the timer: the query read, the display
// opened on the canvas, the animation started. Nothing, with the page told why, when the
// animation cannot run.
Page* StartUp() {
  const ParsedPageOptions parsed = ParsePageQuery(platform::web::PageQuery());
  if (!parsed.error.empty()) {
    platform::web::ShowPageError("Lumora: " + parsed.error);
    return nullptr;
  }
  auto page = std::make_unique<Page>(parsed.options);
  platform::web::LabelCanvas(CanvasLabel(page->options.settings));
  platform::web::ShowPageNote(UnknownNamesNote(parsed.unknown));
  std::string why;
  page->drawing = PageDrawing::Open(page->options.draw, page->options.frames.has_value(), why);
  if (page->drawing == nullptr) {
    platform::web::ShowPageError("Lumora: " + why);
    return nullptr;
  }
  page->status.draw = page->drawing->Drawing();
  StartAnimation(page->animation, page->options.seed.value_or(platform::MillisecondClock()), page->options.settings);
  // Loaded now rather than with the first trail point only to report a failure.
  if (!EnsureGlowImage()) {
    platform::web::ShowPageError("Lumora: the glow sprite could not be decoded");
    return nullptr;
  }
  return page.release();  // never freed: the page's callbacks use it until the tab closes
}

}  // namespace

int main() {
  Page* page = StartUp();
  if (page == nullptr) return 0;
  page->spaceKey.Listen();
  platform::web::ListenToTaps();
  platform::web::TakeKeyboardFocus();
  if (page->options.frames) {
    platform::web::CallSoon(RunSlice, page);
    return 0;
  }
  // A viewer who asked for less motion starts the comets with Space or a tap.
  if (platform::web::PrefersReducedMotion()) page->animation.moving = false;
  // The first frame at once, then one a tick.
  OnTick(page);
  page->ticker.Start(kFramePeriod, OnTick, page);
  return 0;
}
