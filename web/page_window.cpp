// The page's window: the canvas kept on the viewport's largest 4:3 area.
#include "web/page_window.h"

#include "platform/web/page.h"

std::optional<platform::PixelSize> PageWindow::DrawableSize() const {
  const platform::web::PageViewport viewport = platform::web::ViewportNow();
  const CanvasLayout layout = FitCanvas(Viewport{viewport.width, viewport.height, viewport.pixelRatio});
  if (layout.backingWidth <= 0) return std::nullopt;
  if (!(layout == placed_)) {
    platform::web::PlaceCanvas(layout.left, layout.top, layout.width, layout.height);
    placed_ = layout;
  }
  return platform::PixelSize{layout.backingWidth, layout.backingHeight};
}
