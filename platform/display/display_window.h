// A window as the display sees it, whatever made it (the program's, the screensaver's, a
// web page's canvas): whether it can be seen, its size in pixels and where in it the
// scene goes. No SDL, so that tests drive the display with a scripted one.
#pragma once

#include <optional>
#include <vector>

#include "gfx/backend.h"

namespace platform {

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

// Whether what is drawn now could be seen at all.
enum class WindowState {
  Shown,
  Hidden,     // unmapped, or not shown yet
  Minimised,  // iconified: no client area
  Gone,       // destroyed by its owner, or refusing our drawing: nothing is drawn again
};

class DisplayWindow {
 public:
  virtual ~DisplayWindow() = default;

  virtual WindowState State() const = 0;

  // Its drawable in pixels now; nothing while it has none (minimised, or a size it has
  // not told yet).
  virtual std::optional<PixelSize> DrawableSize() const = 0;

  // Shows it, once its back-end is in place; nothing for a window that shows already.
  virtual void Show() {}

  // Where in its drawable the scene is shown, each area a whole scene letterboxed at its
  // own pixels (one window across several monitors, one area a monitor); none: the whole
  // drawable, once.
  virtual std::vector<gfx::PixelViewport> SceneAreas() const { return {}; }
};

}  // namespace platform
