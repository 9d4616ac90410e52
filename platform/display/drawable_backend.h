// The display's back-end as the drawing layer sees it: the scene kept filling a window
// whose drawable size in pixels can change while the program runs (high-density
// outputs, a window moved to another output, the desktop's scale changed).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "gfx/backends/forwarding.h"

namespace platform {

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

// In front of the back-end that really draws. Before each clear, that is before each
// frame is drawn, it asks the window for its drawable size; when the size differs from
// the one the frame is drawn at, the frame follows it (a new back-end of that size where
// the back-end cannot follow by itself) and the drawing layer's view is set again so the
// scene fills it exactly. A frame is thus drawn whole at one size, and the first frame
// after a change is already at the new one. The animation never notices.
class DrawableBackend final : public gfx::ForwardingBackend {
 public:
  // The drawable's size in pixels now; nothing when it cannot be known (a minimised
  // window has no drawable): the frame then keeps its size.
  using SizeSource = std::function<std::optional<PixelSize>()>;
  // A back-end that draws `size` pixels, to replace `current`; nullptr when none can be
  // made now (the frame then keeps its size, and the next frame tries again).
  using Remake = std::function<std::unique_ptr<gfx::RenderBackend>(gfx::RenderBackend& current, PixelSize size)>;

  // `inner` draws `frameSize` pixels now; `scene` is the animation's own drawing area.
  // Without `remake`, `inner` draws at the drawable's size by itself (SDL's renderer)
  // and only the view follows it.
  DrawableBackend(std::unique_ptr<gfx::RenderBackend> inner, PixelSize frameSize, PixelSize scene,
                  SizeSource drawableSize, Remake remake);

  // Brings the frame and the drawing layer's view to the drawable's size; Clear does it
  // first. This back-end must be the drawing layer's. True when anything changed.
  bool Follow();

  void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;

 private:
  PixelSize frameSize_;
  PixelSize scene_;
  SizeSource drawableSize_;
  Remake remake_;
  bool viewSet_ = false;  // the view has been fitted to frameSize_ at least once
};

}  // namespace platform
