// The display's back-end that keeps the scene filling the window's drawable, at whatever
// pixel size the window has from one frame to the next.
#include "platform/display/drawable_backend.h"

#include "gfx/graphics.h"

namespace platform {

DrawableBackend::DrawableBackend(std::unique_ptr<gfx::RenderBackend> inner, PixelSize frameSize, PixelSize scene,
                                 SizeSource drawableSize, Remake remake)
    : ForwardingBackend(std::move(inner)), frameSize_(frameSize), scene_(scene), drawableSize_(std::move(drawableSize)),
      remake_(std::move(remake)) {}

bool DrawableBackend::Follow() {
  const std::optional<PixelSize> drawable = drawableSize_ ? drawableSize_() : std::nullopt;
  bool resized = drawable && drawable->width > 0 && drawable->height > 0 && *drawable != frameSize_;
  if (resized && remake_) {
    auto remade = remake_(Inner(), *drawable);
    resized = remade != nullptr;
    if (resized) ReplaceInner(std::move(remade));
  }
  if (resized) frameSize_ = *drawable;
  if (!resized && viewSet_) return false;
  // A new back-end starts with its viewport on the whole frame, SDL's renderer resets its
  // own when the window changes size: the view goes to the back-end again either way.
  gfx::SetView(gfx::FitView(scene_.width, scene_.height, frameSize_.width, frameSize_.height));
  viewSet_ = true;
  return true;
}

void DrawableBackend::Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  Follow();
  Inner().Clear(red, green, blue);
}

}  // namespace platform
