// A window on SDL as the display sees it (the program's own, made here, or one of the
// screensaver's, saver_window_*.cpp): its SDL window, whether it can be seen, its pixels.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/display/display_window.h"

struct SDL_Window;

namespace platform {

class SdlWindow : public DisplayWindow {
 public:
  virtual SDL_Window* Sdl() const = 0;

  // Whether its owner has destroyed it, or it refuses our drawing (a foreign window).
  virtual bool Gone() const { return false; }

  // Gone, else as SDL's window flags say.
  WindowState State() const override;

  // SDL's pixel size of the window; nothing while it is minimised.
  std::optional<PixelSize> DrawableSize() const override;
};

// Makes the program's window, hidden: client area width x height in the desktop's units
// at screen (32, 32), as many pixels as the output's scale gives it (SDL's high-density
// window; on Windows per-monitor DPI awareness), captioned `title`, with the
// window-manager hints and the arrow cursor; movable and closable but not resizable,
// minimisable or maximisable. `forOpenGl` makes it ready for an OpenGL renderer.
// nullptr, with the reason in `why`, when SDL cannot make one.
std::unique_ptr<SdlWindow> OpenProgramWindow(const std::string& title, int width, int height, bool forOpenGl,
                                             std::string& why);

}  // namespace platform
