// The X display's visuals, read with Xlib on a connection of our own before SDL opens its.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "platform/display/x11_visuals.h"

namespace platform {
namespace {

constexpr int kFrameDepth = 24;  // bits a pixel of XRGB8888, the frames' format

bool ShowsFrames(const XVisualInfo& visual) {
  return (visual.c_class == TrueColor || visual.c_class == DirectColor) && visual.depth >= kFrameDepth;
}

}  // namespace

bool X11DisplayCanShowFrames(std::string& why) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return true;
  XVisualInfo wanted{};
  int count = 0;
  XVisualInfo* visuals = XGetVisualInfo(display, VisualNoMask, &wanted, &count);
  bool found = false;
  for (int i = 0; i < count && !found; ++i) found = ShowsFrames(visuals[i]);
  if (visuals != nullptr) XFree(visuals);
  XCloseDisplay(display);
  if (!found) {
    const char* name = std::getenv("DISPLAY");
    why = std::string("the X display at \"") + (name != nullptr ? name : "") +
          "\" has no visual of 24 bits or more (TrueColor or DirectColor), which the frames need";
  }
  return found;
}

}  // namespace platform
