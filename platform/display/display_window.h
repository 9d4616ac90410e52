// A window the display draws into, whichever made it: the program's own (window_sdl.cpp)
// or one of the screensaver's (saver_window_x11.cpp), and the display's opening on it.
// The display owns the window; letting it go closes it. Only the display's files include
// this.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/drawable_backend.h"

struct SDL_Window;

namespace platform {

class DisplayWindow {
 public:
  virtual ~DisplayWindow() = default;

  virtual SDL_Window* Sdl() const = 0;

  // The window's drawable in pixels now; nothing while it has none (minimised, or a
  // size it has not told yet). By default SDL's pixel size of the window.
  virtual std::optional<PixelSize> DrawableSize() const;

  // Whether its owner has destroyed it (a foreign window): nothing is drawn into it.
  virtual bool Gone() const { return false; }

  // Shows it, once its back-end is in place; nothing for a window that shows already.
  virtual void Show() {}
};

// Makes a window, ready for OpenGL or not; nullptr, with the reason in `why`, when it
// cannot.
using WindowOpener = std::function<std::unique_ptr<DisplayWindow>(bool forOpenGl, std::string& why)>;

// Opens the display on the window `open` makes, by the rules display.h tells, showing a
// scene of `scene` pixels fitted into the window's pixels.
bool OpenDisplayOn(const WindowOpener& open, PixelSize scene, std::string& why);

// The caption the application's own windows show (SetAppTitle).
const std::string& AppTitle();

// Gives `window`, one of the application's own, the icon SetAppIcon set, if any.
void ApplyAppIcon(SDL_Window* window);

}  // namespace platform
