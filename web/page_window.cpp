// The page's window: the canvas kept on the viewport's largest 4:3 area.
#include "web/page_window.h"

#include "gfx/backends/webgl.h"
#include "platform/web/page.h"

// Fits the canvas to the viewport, moves it only when the layout differs from placed_, and reports
// the size in pixels to draw at.
std::optional<platform::PixelSize> PageWindow::DrawableSize() const {
  const platform::web::PageViewport viewport = platform::web::ViewportNow();
  const CanvasLayout layout = FitCanvas(Viewport{viewport.width, viewport.height, viewport.pixelRatio}, maxPixels_);
  if (layout.backingWidth <= 0) return std::nullopt;
  if (!(layout == placed_)) {
    platform::web::PlaceCanvas(layout.left, layout.top, layout.width, layout.height);
    placed_ = layout;
  }
  const platform::PixelSize size{layout.backingWidth, layout.backingHeight};
  if (webgl_ == nullptr) return size;
  // The backing store is resized before the drawing buffer is measured, so the answer belongs to
  // the new size.
  platform::web::SetCanvasBackingSize(size.width, size.height);
  platform::PixelSize given;
  return gfx::WebGlDrawingBufferSize(*webgl_, given.width, given.height) ? given : size;
}
