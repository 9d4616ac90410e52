// Where SDL's window surface holds every pixel of the window (X11), no presenter of the
// window system's own is needed.
#include "platform/display/frame_presenter_sdl.h"

namespace platform {

std::unique_ptr<FramePresenter> CreateNativePresenter(SDL_Window* /*window*/, std::string& /*why*/) { return nullptr; }

}  // namespace platform
