// Where there is no Wayland the CPU back-end's frames never go into wl_shm buffers.
#include "platform/present_wayland.h"

namespace platform {

std::unique_ptr<BufferPresenter> CreateWaylandPresenter(SDL_Window*, std::string& why) {
  why = "this build has no Wayland presenter";
  return nullptr;
}

std::unique_ptr<BufferPresenter> CreateBufferPresenter(SDL_Window*) { return nullptr; }

}  // namespace platform
