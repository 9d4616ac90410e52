// The page's drawing: the WebGL2 back-end or the CPU back-end behind the display's
// size-following back-end, with the viewport in the place of a window's drawable, and
// the whole frames a fixed run does not show dropped before they are drawn.
#include "web/page_canvas.h"

#include <functional>
#include <optional>
#include <utility>

#include "anim/scene.h"
#include "gfx/backends/cpu.h"
#include "gfx/backends/forwarding.h"
#include "gfx/backends/webgl.h"
#include "gfx/graphics.h"
#include "platform/core/clock.h"
#include "platform/display/drawable_backend.h"
#include "platform/display/presenter.h"
#include "platform/display/seen_only.h"
#include "platform/web/page.h"
#include "web/canvas_layout.h"

namespace {

constexpr platform::PixelSize kScene{kSceneWidth, kSceneHeight};
constexpr const char* kCanvasId = "canvas";  // index.html's canvas

// The canvas placed for the viewport now, its backing store at most `maxPixels`; its
// backing size, nothing while the viewport has no area (the frame then keeps its size).
std::optional<platform::PixelSize> PlaceCanvasForViewport(std::int64_t maxPixels) {
  static CanvasLayout placed;
  const platform::web::PageViewport viewport = platform::web::ViewportNow();
  const CanvasLayout layout = FitCanvas(Viewport{viewport.width, viewport.height, viewport.pixelRatio}, maxPixels);
  if (layout.backingWidth <= 0) return std::nullopt;
  if (layout.left != placed.left || layout.top != placed.top || layout.width != placed.width ||
      layout.height != placed.height) {
    platform::web::PlaceCanvas(layout.left, layout.top, layout.width, layout.height);
  }
  placed = layout;
  return platform::PixelSize{layout.backingWidth, layout.backingHeight};
}

// The front of the page's back-ends, the drawing layer's one back-end: what draws behind
// it may be replaced while the drawing state in front stays as the animation set it.
class FrontBackend final : public gfx::ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  void Replace(std::unique_ptr<gfx::RenderBackend> inner) { ReplaceInner(std::move(inner)); }
};

}  // namespace

// The processor's way: the CPU back-end drawing a frame of the canvas's backing size (a
// new one when that changes), and the presenter that copies its frames to the canvas.
class PageCanvas::Processor {
 public:
  explicit Processor(std::function<bool()> shown) {
    std::string why;
    presenter_ = platform::CreatePresenter(nullptr, kSceneWidth, kSceneHeight, why);
    const platform::PixelSize size = PlaceCanvasForViewport(kMaxBackingPixels).value_or(kScene);
    auto cpu = gfx::CreateCpuBackend(size.width, size.height);
    cpu_ = cpu.get();
    auto remake = [this](gfx::RenderBackend& /*current*/, platform::PixelSize newSize) {
      auto remade = gfx::CreateCpuBackend(newSize.width, newSize.height);
      cpu_ = remade.get();
      return std::unique_ptr<gfx::RenderBackend>(std::move(remade));
    };
    auto drawable = std::make_unique<platform::DrawableBackend>(
        std::move(cpu), size, kScene, [] { return PlaceCanvasForViewport(kMaxBackingPixels); }, remake);
    // After frames that were not drawn, what the canvas shows is older than the frame
    // before: the next one goes to it whole.
    backends_ = std::make_unique<platform::SeenOnlyBackend>(std::move(drawable), std::move(shown),
                                                            [this] { presenter_->RepaintNext(); });
  }

  // The back-ends to draw through, once.
  std::unique_ptr<gfx::RenderBackend> TakeBackends() { return std::move(backends_); }

  // The frame just finished, onto the canvas.
  void Show() { presenter_->Present(cpu_->FinishedFrame()); }

 private:
  std::unique_ptr<platform::Presenter> presenter_;
  gfx::CpuBackend* cpu_ = nullptr;  // the CPU back-end drawing now, owned behind the page's front
  std::unique_ptr<gfx::RenderBackend> backends_;
};

PageCanvas::PageCanvas(DrawRequest request, bool keepsLastFrame) : request_(request), keepsLastFrame_(keepsLastFrame) {}

PageCanvas::~PageCanvas() = default;

std::unique_ptr<PageCanvas> PageCanvas::Open(DrawRequest request, bool keepsLastFrame, std::string& why) {
  std::unique_ptr<PageCanvas> canvas(new PageCanvas(request, keepsLastFrame));
  if (request != DrawRequest::Cpu) {
    std::string gpuWhy;
    if (canvas->OpenGpu(gpuWhy)) return canvas;
    if (request == DrawRequest::Gpu) {
      why = "draw=gpu: " + gpuWhy;
      return nullptr;
    }
    // The attempt may have left the canvas a WebGL context, which holds it for good.
    platform::web::ReplaceCanvas();
  }
  canvas->OpenProcessor();
  return canvas;
}

bool PageCanvas::OpenGpu(std::string& why) {
  const std::optional<platform::PixelSize> placed = PlaceCanvasForViewport(kMaxGpuBackingPixels);
  const platform::PixelSize size = placed.value_or(kScene);
  platform::web::SetCanvasBackingSize(size.width, size.height);
  std::unique_ptr<gfx::RenderBackend> webgl = gfx::CreateWebGlBackend({kCanvasId, keepsLastFrame_}, why);
  if (webgl == nullptr) return false;
  webgl_ = webgl.get();
  // The canvas's backing store follows the viewport; the browser may give a smaller
  // drawing buffer than asked for, and the scene then fits the one it gave.
  auto drawingSize = [this]() -> std::optional<platform::PixelSize> {
    const std::optional<platform::PixelSize> asked = PlaceCanvasForViewport(kMaxGpuBackingPixels);
    if (!asked) return std::nullopt;
    platform::web::SetCanvasBackingSize(asked->width, asked->height);
    int width = 0, height = 0;
    if (!gfx::WebGlDrawingBufferSize(*webgl_, width, height)) return asked;
    return platform::PixelSize{width, height};
  };
  int width = size.width, height = size.height;
  gfx::WebGlDrawingBufferSize(*webgl_, width, height);
  auto drawable = std::make_unique<platform::DrawableBackend>(std::move(webgl), platform::PixelSize{width, height},
                                                              kScene, drawingSize, nullptr);
  auto shown = std::make_unique<platform::SeenOnlyBackend>(std::move(drawable), [this] { return showNext_; });
  front_ = std::make_unique<FrontBackend>(std::move(shown));
  onGpu_ = true;
  return true;
}

void PageCanvas::OpenProcessor() {
  processor_ = std::make_unique<Processor>([this] { return showNext_; });
  if (front_ == nullptr) {
    front_ = std::make_unique<FrontBackend>(processor_->TakeBackends());
  } else {
    static_cast<FrontBackend&>(*front_).Replace(processor_->TakeBackends());
  }
  webgl_ = nullptr;
  onGpu_ = false;
}

gfx::RenderBackend* PageCanvas::Backend() { return front_.get(); }

void PageCanvas::EndFrame() {
  gfx::FinishFrame();
  if (!onGpu_) {
    if (showNext_) processor_->Show();
    return;
  }
  // Asked for WebGL2 by name, the page waits for its context however long it takes.
  const bool lost = gfx::WebGlContextLost(*webgl_);
  if (!lostWatch_.GiveUp(lost, platform::SteadyNow()) || request_ == DrawRequest::Gpu) return;
  platform::web::ReplaceCanvas();
  OpenProcessor();
}
