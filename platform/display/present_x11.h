// The CPU back-end's frames put straight onto an X11 window from a shared-memory image,
// for the display on SDL; where that cannot be had, the display keeps SDL's window surface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gfx/backends/cpu.h"
#include "platform/display/frame_presenter_sdl.h"

struct SDL_Window;

namespace platform {

class WindowPresenter : public FramePresenter {
 public:
  // The shared image the CPU back-end draws into, when it is width x height: XRGB8888
  // pixels, gfx::CpuFrameMemoryPixels(width, height) of them; black to begin with.
  // nullptr for any other size: the image keeps the size it was made with.
  virtual std::uint32_t* PixelsOfSize(int width, int height) = 0;

  // Called before anything of a frame is drawn into the image: returns once the X server
  // has read what the last present put. Nearly always known at once (its completion
  // event came during the frame wait); otherwise one round trip.
  virtual void BeforeDrawing() = 0;

  // Present puts the frame's changed rectangles on the window, or the whole frame when
  // a repaint is owed, and never waits for the X server; ShowAgain puts the image (the
  // last frame drawn) again.

  // Whether the X server says no part of the window can be seen (covered by others).
  virtual bool FullyCovered() = 0;
};

// A presenter with an image of width x height for an X11 window of SDL's, on a local
// display with MIT-SHM and a visual whose pixels are XRGB8888 (24 or 32 bits deep,
// TrueColor or SDL's DirectColor). nullptr, with the reason in `why`, anywhere else
// (another video driver, a remote display, no MIT-SHM, another visual).
std::unique_ptr<WindowPresenter> CreateX11Presenter(SDL_Window* window, int width, int height, std::string& why);

}  // namespace platform
