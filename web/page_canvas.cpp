// The page's back-end: the display's size-following back-end, with the viewport in the
// place of a window's drawable.
#include "web/page_canvas.h"

#include <optional>

#include "anim/scene.h"
#include "platform/display/drawable_backend.h"
#include "platform/web/page.h"
#include "web/canvas_layout.h"

namespace {

constexpr platform::PixelSize kScene{kSceneWidth, kSceneHeight};

// The canvas placed for the viewport now; its backing size, nothing while the viewport
// has no area (the frame then keeps its size).
std::optional<platform::PixelSize> PlaceCanvasForViewport() {
  static CanvasLayout placed;
  const platform::web::PageViewport viewport = platform::web::ViewportNow();
  const CanvasLayout layout = FitCanvas(Viewport{viewport.width, viewport.height, viewport.pixelRatio});
  if (layout.backingWidth <= 0) return std::nullopt;
  if (!(layout == placed)) {
    platform::web::PlaceCanvas(layout.left, layout.top, layout.width, layout.height);
    placed = layout;
  }
  return platform::PixelSize{layout.backingWidth, layout.backingHeight};
}

}  // namespace

PageCanvasBackend::PageCanvasBackend() {
  const platform::PixelSize size = PlaceCanvasForViewport().value_or(kScene);
  auto cpu = gfx::CreateCpuBackend(size.width, size.height);
  cpu_ = cpu.get();
  auto remake = [this](gfx::RenderBackend& /*current*/, platform::PixelSize newSize) {
    auto remade = gfx::CreateCpuBackend(newSize.width, newSize.height);
    cpu_ = remade.get();
    return std::unique_ptr<gfx::RenderBackend>(std::move(remade));
  };
  drawable_ = std::make_unique<platform::DrawableBackend>(std::move(cpu), size, kScene, PlaceCanvasForViewport, remake);
}

PageCanvasBackend::~PageCanvasBackend() = default;

gfx::RenderBackend* PageCanvasBackend::Backend() { return drawable_.get(); }

gfx::CpuFrame PageCanvasBackend::FinishedFrame() const { return cpu_->FinishedFrame(); }
