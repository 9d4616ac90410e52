// The one factory of presenters: the best way the window offers to take a frame.
#include "platform/display/presenter.h"

#include <cerrno>
#include <cstdio>

#include "platform/display/presenters.h"

namespace platform {

std::unique_ptr<Presenter> CreatePresenter(SDL_Window* window, int width, int height, std::string& why) {
  std::string whyNotOwn;  // not a failure: the other ways serve wherever it does not
  if (auto own = CreateSystemPresenter(window, width, height, whyNotOwn)) return own;
#if !defined(_WIN32)
  std::string whyNoBuffers;  // empty unless a Wayland window's own buffers cannot be had
  if (auto buffers = CreateWaylandPresenter(window, width, height, whyNoBuffers)) return buffers;
#endif
  if (HasNativeFramebuffer()) return CreateSdlSurfacePresenter(window, why);
  auto texture = CreateSdlTexturePresenter(window, why);
#if !defined(_WIN32)
  // Said once: either the frames take the renderer instead, or both reasons end the program.
  if (!whyNoBuffers.empty() && texture == nullptr) why = whyNoBuffers + "; " + why;
  if (!whyNoBuffers.empty() && texture != nullptr) {
    std::fprintf(stderr, "%s: %s; the frames go through SDL's renderer instead\n", program_invocation_short_name,
                 whyNoBuffers.c_str());
  }
#endif
  return texture;
}

}  // namespace platform
