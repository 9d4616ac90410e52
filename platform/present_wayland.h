// The CPU back-end's frames on a Wayland window of SDL's through wl_shm buffers of our
// own; where they cannot be had, the display keeps SDL's renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gfx/backends/cpu.h"
#include "platform/frame_presenter_sdl.h"

struct SDL_Window;

namespace platform {

class BufferPresenter : public FramePresenter {
 public:
  // From now on frames are width x height: the buffers of another size go once the
  // compositor lets go of them. False, with the reason in `why`, when no buffer of that
  // size can be made.
  virtual bool UseSize(int width, int height, std::string& why) = 0;

  // The memory the next frame is drawn into (gfx::FrameMemory): a buffer the compositor
  // does not hold, holding the newest frame presented; nullptr when it holds them all,
  // never waiting for it. Present then hands that buffer to the compositor with the
  // changed rectangles as its damage.
  virtual std::uint32_t* NextFrameMemory() = 0;
};

// A presenter for SDL's Wayland window, on a compositor that takes XRGB8888 wl_shm
// buffers. nullptr, with the reason in `why`, anywhere else (another video driver, no
// wl_shm, no such format, no shared memory).
std::unique_ptr<BufferPresenter> CreateWaylandPresenter(SDL_Window* window, std::string& why);

// The Wayland presenter for a window of SDL's Wayland video; nullptr for any other video.
// On Wayland without it, one line on stderr says why the frames take SDL's renderer.
std::unique_ptr<BufferPresenter> CreateBufferPresenter(SDL_Window* window);

}  // namespace platform
