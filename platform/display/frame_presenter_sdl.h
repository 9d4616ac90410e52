// Presenters that put the CPU back-end's frames into a window at the frame's own pixel
// size where SDL's window surface cannot: its surface is as large as the window in the
// desktop's units, which on a high-density output is fewer pixels than the window has.
// Only SDL parts of the platform include this.
#pragma once

#include <memory>
#include <string>

#include "gfx/backends/cpu.h"

struct SDL_Window;

namespace platform {

class FramePresenter {
 public:
  virtual ~FramePresenter() = default;
  // Shows the frame's changed rectangles, or the whole frame when the last one shown had
  // another size (or none was shown yet).
  virtual void Present(const gfx::CpuFrame& frame) = 0;
  // The window lost what it showed: shows the last frame again.
  virtual void ShowAgain() = 0;
  // What the window shows is not known (frames were skipped while it could not be
  // seen): the next Present shows the whole frame. Presenters that show the whole
  // frame every time, or keep what they showed, need do nothing.
  virtual void RepaintNext() {}
};

// SDL's renderer on the window with a streaming texture of the frame's size, copied
// pixel for pixel onto the window's drawable: for window systems that take no pixels
// from memory (Wayland), as SDL's own accelerated window surface does, but at the
// drawable's size instead of the window's. nullptr, with the reason in `why`, when SDL
// can make no accelerated renderer for the window.
std::unique_ptr<FramePresenter> CreateTexturePresenter(SDL_Window* window, std::string& why);

// The window system's own presenter where SDL's window surface is smaller than the
// drawable and the system takes pixels from memory (Windows: a DIB section copied with
// BitBlt). nullptr where the window surface serves (X11), `why` then stays empty; with
// the reason in `why` when it cannot be made.
std::unique_ptr<FramePresenter> CreateNativePresenter(SDL_Window* window, std::string& why);

}  // namespace platform
