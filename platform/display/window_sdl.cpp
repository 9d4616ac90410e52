// Windows on SDL as the display sees them, and the program's own: made hidden with the
// window manager's hints, shown with its fixed size, settled with the window system
// before it goes. What draws in it is the display's business.
#include "platform/display/window_sdl.h"

#include <SDL.h>

#include <cstring>

#include "platform/display/late_wake_ups.h"
#include "platform/display/window_manager_hints.h"

namespace platform {
namespace {

// Screen position of the client area's top-left corner, in pixels.
constexpr int kClientLeft = 32;
constexpr int kClientTop = 32;

class ProgramWindow final : public SdlWindow {
 public:
  explicit ProgramWindow(SDL_Window* window) : window_(window) {
    ApplyWindowManagerHints(window_);
    cursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (cursor_ != nullptr) SDL_SetCursor(cursor_);
  }

  ~ProgramWindow() override {
    SettleBeforeDestroying(window_);
    SDL_DestroyWindow(window_);
    if (cursor_ != nullptr) SDL_FreeCursor(cursor_);
  }

  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  SDL_Window* Sdl() const override { return window_; }

  void Show() override {
    SDL_ShowWindow(window_);
    PlaceClientArea(window_, kClientLeft, kClientTop);
    // The fixed size as a minimum and maximum: SDL tells Wayland nothing of a window that
    // cannot be resized, and can tell it only once the window is shown. A compositor then
    // floats the window at this size instead of tiling it to another. X11 has the size in
    // SDL's own hints already, and there a newer SDL (2.32, not 2.26) would move the window
    // as it sets them, by the frame it learnt of as it showed it: our static gravity keeps
    // the client area where it was made, and that move would take it off (32, 32).
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_SetWindowMinimumSize(window_, width, height);
    SDL_SetWindowMaximumSize(window_, width, height);
  }

 private:
  SDL_Window* window_;
  SDL_Cursor* cursor_ = nullptr;
};

}  // namespace

WindowState SdlWindow::State() const {
  if (Gone()) return WindowState::Gone;
  const Uint32 flags = SDL_GetWindowFlags(Sdl());
  if ((flags & SDL_WINDOW_MINIMIZED) != 0) return WindowState::Minimised;
  if ((flags & SDL_WINDOW_HIDDEN) != 0) return WindowState::Hidden;
  return WindowState::Shown;
}

std::optional<PixelSize> SdlWindow::DrawableSize() const {
  // A minimised window has no client area; SDL would give its size in the desktop's units.
  if ((SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_MINIMIZED) != 0) return std::nullopt;
  PixelSize size;
  SDL_GetWindowSizeInPixels(Sdl(), &size.width, &size.height);
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  return size;
}

std::unique_ptr<SdlWindow> OpenProgramWindow(const std::string& title, int width, int height, bool forOpenGl,
                                             std::string& why) {
  const Uint32 flags =
      SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | (forOpenGl ? Uint32{SDL_WINDOW_OPENGL} : Uint32{0});
  SDL_Window* window = SDL_CreateWindow(title.c_str(), kClientLeft, kClientTop, width, height, flags);
  if (window == nullptr) {
    const std::string error = SDL_GetError();
    why = std::string("SDL's ") + SDL_GetCurrentVideoDriver() + " video made no window" +
          (error.empty() ? std::string(" and gave no reason") : ": " + error);
    return nullptr;
  }
  return std::make_unique<ProgramWindow>(window);
}

}  // namespace platform
