// A window as the display sees it, whatever made it (the program's, the screensaver's, a
// web page's canvas): whether it can be seen and its size in pixels. No SDL, so that
// tests drive the display with a scripted one.
#pragma once

#include <optional>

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
};

}  // namespace platform
