// What puts the CPU back-end's finished frames on the screen: one interface for every way
// a window system (or a web page) takes pixels from memory, and one factory that picks the
// best the window offers. The frame flows one way: the back-end draws it (into memory of
// its own, or memory the presenter owns), the display's end of the frame hands it over
// whole with its changed rectangles, the presenter puts it on the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gfx/backends/cpu.h"

struct SDL_Window;

namespace platform {

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Whether frames are drawn into memory the presenter owns (the X11 shared image, or
  // Wayland's shared buffers, which the window system reads without a copy) rather than
  // the back-end's own, which Present copies from.
  virtual bool OwnsFrameMemory() const { return false; }

  // For a presenter that owns it, the memory a frame is drawn into: asked once a frame,
  // at the frame's size, after ReadyForFrame. gfx::CpuFrameMemoryPixels(width, height)
  // pixels holding the last frame presented (or black), and black at another size than
  // the last asked for; kept until the next call (other memory each time is fine: buffers
  // taking turns with the window system, each brought up to date). nullptr when memory
  // of that size cannot be had now: the frame is not drawn.
  virtual std::uint32_t* FrameMemory(int /*width*/, int /*height*/) { return nullptr; }

  // Asked before anything of a frame is drawn: false when the frame should not be drawn
  // now (the window is wholly covered, no buffer is free to show it in), and it is then
  // dropped while the animation goes on. May wait until memory it owns is no longer read
  // for the last present.
  virtual bool ReadyForFrame() { return true; }

  // Puts the frame's changed rectangles on the window, or the whole frame when the last
  // one shown had another size, none was shown yet or a repaint is owed. Never waits for
  // the display.
  virtual void Present(const gfx::CpuFrame& frame) = 0;

  // The window lost what it showed: shows the last frame again.
  virtual void ShowAgain() = 0;

  // What the window shows is not known (frames were dropped while it could not be seen):
  // the next Present shows the whole frame. Presenters that show the whole frame every
  // time need do nothing.
  virtual void RepaintNext() {}
};

// The presenter for width x height frames on `window`: the window system's own where it
// has one that takes the frame at its pixel size without a copy or a conversion (an X11
// shared image on a local display; a DIB section on Windows; shared buffers on Wayland),
// else a texture of SDL's renderer where the window system takes no pixels from memory
// (a Wayland compositor without XRGB8888 shared buffers), else SDL's window surface. In
// a web page, whose canvas is the one place to show frames, `window` is nullptr.
// nullptr, with the reason in `why`, when none can be made.
std::unique_ptr<Presenter> CreatePresenter(SDL_Window* window, int width, int height, std::string& why);

}  // namespace platform
