// Where there is no X11 the CPU back-end's frames always go through SDL's window surface.
#include "platform/display/present_x11.h"

namespace platform {

std::unique_ptr<WindowPresenter> CreateX11Presenter(SDL_Window*, int, int, std::string& why) {
  why = "this build has no X11 presenter";
  return nullptr;
}

}  // namespace platform
