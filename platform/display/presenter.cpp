// The one factory of presenters: the best way the window offers to take a frame.
#include "platform/display/presenter.h"

#include "platform/display/presenters.h"

namespace platform {

std::unique_ptr<Presenter> CreatePresenter(SDL_Window* window, int width, int height, std::string& why) {
  std::string whyNotOwn;  // not a failure: the other ways serve wherever it does not
  if (auto own = CreateSystemPresenter(window, width, height, whyNotOwn)) return own;
#if !defined(_WIN32)
  if (auto buffers = CreateWaylandPresenter(window, width, height, whyNotOwn)) return buffers;
#endif
  if (!HasNativeFramebuffer()) return CreateSdlTexturePresenter(window, why);
  return CreateSdlSurfacePresenter(window, why);
}

}  // namespace platform
