// The page's back-end: the display's size-following back-end, with the viewport in the
// place of a window's drawable.
#include "web/page_canvas.h"

#include <optional>

#include "platform/drawable_backend.h"
#include "platform/web/page.h"
#include "web/canvas_layout.h"

namespace {

constexpr platform::PixelSize kScene{800, 600};  // the animation's drawing area, pixels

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

std::unique_ptr<gfx::RenderBackend> CreatePageCanvasBackend(gfx::CpuPresenter presenter) {
  const platform::PixelSize size = PlaceCanvasForViewport().value_or(kScene);
  auto remake = [presenter](gfx::RenderBackend& /*current*/, platform::PixelSize newSize) {
    return gfx::CreateCpuBackend(newSize.width, newSize.height, presenter);
  };
  return std::make_unique<platform::DrawableBackend>(gfx::CreateCpuBackend(size.width, size.height, presenter), size,
                                                     kScene, PlaceCanvasForViewport, remake);
}
